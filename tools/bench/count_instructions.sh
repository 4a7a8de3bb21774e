#!/bin/sh
# Guest instructions per second of audio for the ARM builds, counted under qemu-user.
#
#   tools/bench/count_instructions.sh [build-name] [seconds] [engine|editions]
#
# Builds engine_count in build/<build-name>-arm64 and build/<build-name>-armhf (configured with the
# toolchain files if they do not exist yet) and the counting plug-in in build/<build-name>-tools,
# then runs each build twice: rendering <seconds> of audio with all four voices at full level, and
# doing everything but the processing. The difference, per second of audio, is the engine's cost.
# With "editions", binding_count does the same through the built VST 2.x library
# (processReplacing) and the LV2 bundle's binary (run), and the two costs are compared.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
name=${1:-count}
seconds=${2:-10}
workload=${3:-engine}
counter_source=${VELMORAX_COUNTER_SOURCE:-$root/../shared/tools/qemu-insncount.c}
tools_dir=$root/build/$name-tools

mkdir -p "$tools_dir"
gcc -O2 -shared -fPIC -o "$tools_dir/insncount.so" "$counter_source"

count() {  # count <qemu> <sysroot> <program> <argument>...
    qemu=$1 sysroot=$2
    shift 2
    "$qemu" -L "$sysroot" -plugin "$tools_dir/insncount.so" -d plugin "$@" 2>&1 |
        sed -n 's/^guest instructions: //p'
}

# per_second <arch> <what> <busy> <idle>
per_second() {
    # The workloads render whole 128-frame blocks: seconds * 44100 / 128, rounded down.
    awk -v arch="$1" -v what="$2" -v busy="$3" -v idle="$4" -v s="$seconds" 'BEGIN {
        frames = int(s * 44100 / 128) * 128
        printf "%s %s: %d - %d guest instructions over %.4f s of audio: %.1f M per second\n",
               arch, what, busy, idle, frames / 44100, (busy - idle) / (frames / 44100) / 1e6
    }'
}

for arch in arm64 armhf; do
    case $arch in
        arm64) qemu=qemu-aarch64 sysroot=/usr/aarch64-linux-gnu ;;
        armhf) qemu=qemu-arm sysroot=/usr/arm-linux-gnueabihf ;;
    esac
    dir=$root/build/$name-$arch
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$arch.cmake" >/dev/null
    fi
    if [ "$workload" = editions ]; then
        ninja -C "$dir" -j4 binding_count >/dev/null
        program=$dir/tools/bench/binding_count
        for edition in vst lv2; do
            idle=$(count "$qemu" "$sysroot" "$program" $edition "$seconds" 0)
            busy=$(count "$qemu" "$sysroot" "$program" $edition "$seconds" 1)
            per_second "$arch" "$edition" "$busy" "$idle"
            if [ $edition = vst ]; then cost_vst=$((busy - idle)); else cost_lv2=$((busy - idle)); fi
        done
        awk -v vst="$cost_vst" -v lv2="$cost_lv2" -v arch="$arch" \
            'BEGIN { printf "%s: LV2 run costs %+.3f %% against processReplacing\n", arch, (lv2 - vst) * 100 / vst }'
        continue
    fi
    ninja -C "$dir" -j4 engine_count >/dev/null
    program=$dir/tools/bench/engine_count
    idle=$(count "$qemu" "$sysroot" "$program" "$seconds" 0)
    busy=$(count "$qemu" "$sysroot" "$program" "$seconds" 1)
    per_second "$arch" engine "$busy" "$idle"
done
