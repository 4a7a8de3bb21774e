#!/bin/sh
# Guest instructions per second of audio for the ARM builds, counted under qemu-user.
#
#   tools/bench/count_instructions.sh [build-name] [seconds] [sample rate]
#
# Builds engine_count in build/<build-name>-arm64 and build/<build-name>-armhf (configured with the
# toolchain files if they do not exist yet) and the counting plug-in in build/<build-name>-tools,
# then runs each build twice: rendering <seconds> of audio with all four voices at full level, and
# doing everything but the processing. The difference, per second of audio, is the engine's cost.
# The rate (44100 by default) also sets the block: 128 frames per whole multiple of 48 kHz.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
name=${1:-count}
seconds=${2:-10}
rate=${3:-44100}
counter_source=${VELMORAX_COUNTER_SOURCE:-$root/../shared/tools/qemu-insncount.c}
tools_dir=$root/build/$name-tools

mkdir -p "$tools_dir"
gcc -O2 -shared -fPIC -o "$tools_dir/insncount.so" "$counter_source"

count() {  # count <qemu> <sysroot> <program> <process>
    "$1" -L "$2" -plugin "$tools_dir/insncount.so" -d plugin "$3" "$seconds" "$4" "$rate" 2>&1 |
        sed -n 's/^guest instructions: //p'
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
    ninja -C "$dir" -j4 engine_count >/dev/null
    program=$dir/tools/bench/engine_count
    idle=$(count "$qemu" "$sysroot" "$program" 0)
    busy=$(count "$qemu" "$sysroot" "$program" 1)
    # engine_count renders whole blocks (bench::blockFramesAt): seconds * rate / block, rounded down.
    awk -v arch="$arch" -v idle="$idle" -v busy="$busy" -v s="$seconds" -v rate="$rate" 'BEGIN {
        factor = int(rate / 48000 + 0.5); if (factor < 1) factor = 1
        block = 128 * factor; if (block > 512) block = 512
        frames = int(s * rate / block) * block
        printf "%s at %d Hz: %d - %d guest instructions over %.4f s of audio: %.1f M per second\n",
               arch, rate, busy, idle, frames / rate, (busy - idle) / (frames / rate) / 1e6
    }'
done
