#!/bin/sh
# Guest instructions per second of audio for the ARM builds, counted under qemu-user.
#
#   tools/bench/count_instructions.sh [seconds] [sample rate] [engine|editions|blocks|silence]
#
# Builds engine_count in the normal ARM build trees (build/arm64 and build/armhf, through
# tools/build-tree.sh; TREE_PREFIX as there) and the counting plug-in (tools/bench/qemu) in
# build/count-tools, then runs each build twice: rendering <seconds> of audio with all four voices at full level, and
# doing everything but the processing. The difference, per second of audio, is the engine's cost.
# The rate (44100 by default) also sets the block: 128 frames per whole multiple of 48 kHz.
#
# With PROFILE=n in the environment it also counts both runs per function (the same plug-in, asked
# for functions) and prints the n functions that cost the engine most, per second of
# audio; code in the C library and libm is counted under "?".
#
# With "blocks" it counts 128-frame and 16-frame blocks and prints their ratio; with "silence" it
# counts the signal and silence (zeros after 2 s of the signal and 1 s of zeros) and prints theirs.
#
# With "editions" (at 44100 Hz only), binding_count does the same through the built VST 2.x
# library (processReplacing) and the LV2 bundle's binary (run), and the two costs are compared.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-10}
rate=${2:-44100}
workload=${3:-engine}
profile=${PROFILE:-0}
tools_dir=$root/build/${TREE_PREFIX-}count-tools
counter=$tools_dir/insn_counter.so

mkdir -p "$tools_dir"
gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$counter" "$root/tools/bench/qemu/insn_counter.c"

count() {  # count <qemu> <sysroot> <program> <argument>...
    qemu=$1 sysroot=$2
    shift 2
    "$qemu" -L "$sysroot" -plugin "$counter" -d plugin "$@" 2>&1 |
        sed -n 's/^guest instructions: //p'
}

# by_function <qemu> <sysroot> <program> <process> <block>: "count name" lines of every function
by_function() {
    "$1" -L "$2" -plugin "$counter,functions=100000" -d plugin "$3" "$seconds" "$4" "$rate" "$5" 2>&1 |
        sed -n '/%/p' | c++filt | awk '{ count = $1; $1 = ""; $2 = ""; sub(/^ +/, ""); print count "\t" $0 }'
}

for arch in arm64 armhf; do
    case $arch in
        arm64) qemu=qemu-aarch64 sysroot=/usr/aarch64-linux-gnu ;;
        armhf) qemu=qemu-arm sysroot=/usr/arm-linux-gnueabihf ;;
    esac
    dir=$root/build/${TREE_PREFIX-}$arch
    if [ "$workload" = editions ]; then
        "$root/tools/build-tree.sh" "$arch" binding_count >/dev/null
        program=$dir/tools/bench/binding_count
        # 128-frame blocks at 44100 Hz: seconds * 44100 / 128, rounded down.
        audio=$(awk -v s="$seconds" 'BEGIN { printf "%.9f", int(s * 44100 / 128) * 128 / 44100 }')
        for edition in vst lv2; do
            idle=$(count "$qemu" "$sysroot" "$program" $edition "$seconds" 0)
            busy=$(count "$qemu" "$sysroot" "$program" $edition "$seconds" 1)
            awk -v arch="$arch" -v what="$edition" -v idle="$idle" -v busy="$busy" -v audio="$audio" 'BEGIN {
                printf "%s %s: %.0f - %.0f guest instructions over %.4f s of audio: %.1f M per second\n",
                       arch, what, busy, idle, audio, (busy - idle) / audio / 1e6
            }'
            if [ $edition = vst ]; then cost_vst=$((busy - idle)); else cost_lv2=$((busy - idle)); fi
        done
        awk -v vst="$cost_vst" -v lv2="$cost_lv2" -v arch="$arch" \
            'BEGIN { printf "%s: LV2 run costs %+.3f %% against processReplacing\n", arch, (lv2 - vst) * 100 / vst }'
        continue
    fi
    "$root/tools/build-tree.sh" "$arch" engine_count >/dev/null
    program=$dir/tools/bench/engine_count
    # The rate's block (bench::blockFramesAt): 128 frames per whole multiple of 48 kHz, at most 512.
    block=$(awk -v rate="$rate" 'BEGIN {
        factor = int(rate / 48000 + 0.5); if (factor < 1) factor = 1
        block = 128 * factor; if (block > 512) block = 512; print block
    }')
    # engine_run <block> <music|silence>: prints the line and sets cost, the M per second
    engine_run() {
        idle=$(count "$qemu" "$sysroot" "$program" "$seconds" 0 "$rate" "$1" "$2")
        busy=$(count "$qemu" "$sysroot" "$program" "$seconds" 1 "$rate" "$1" "$2")
        # engine_count renders whole blocks: seconds * rate / block, rounded down.
        audio=$(awk -v s="$seconds" -v rate="$rate" -v block="$1" 'BEGIN {
            printf "%.9f", int(s * rate / block) * block / rate
        }')
        cost=$(awk -v idle="$idle" -v busy="$busy" -v audio="$audio" 'BEGIN { printf "%.3f", (busy - idle) / audio / 1e6 }')
        awk -v arch="$arch" -v idle="$idle" -v busy="$busy" -v audio="$audio" -v rate="$rate" \
            -v block="$1" -v signal="$2" 'BEGIN {
            printf "%s at %d Hz, %d-frame blocks, %s: %.0f - %.0f guest instructions over %.4f s of audio: %.1f M per second\n",
                   arch, rate, block, signal, busy, idle, audio, (busy - idle) / audio / 1e6
        }'
    }
    case $workload in
        blocks)
            engine_run 128 music; large=$cost
            engine_run 16 music
            awk -v arch="$arch" -v a="$cost" -v b="$large" 'BEGIN { printf "%s: 16-frame blocks cost %.3f x 128-frame blocks\n", arch, a / b }'
            continue ;;
        silence)
            engine_run "$block" music; music=$cost
            engine_run "$block" silence
            awk -v arch="$arch" -v a="$cost" -v b="$music" 'BEGIN { printf "%s: silence costs %.3f x the signal\n", arch, a / b }'
            continue ;;
    esac
    engine_run "$block" music
    if [ "$profile" -gt 0 ]; then
        by_function "$qemu" "$sysroot" "$program" 0 "$block" >"$tools_dir/$arch-idle.txt"
        by_function "$qemu" "$sysroot" "$program" 1 "$block" >"$tools_dir/$arch-busy.txt"
        awk -F '\t' -v audio="$audio" '
            NR == FNR { idle[$2] = $1; next }
            { cost = $1 - idle[$2]; if (cost > 0) printf "%10.2f M  %s\n", cost / audio / 1e6, $2 }
        ' "$tools_dir/$arch-idle.txt" "$tools_dir/$arch-busy.txt" | sort -rn | head -n "$profile"
    fi
done
