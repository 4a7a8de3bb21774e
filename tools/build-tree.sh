#!/bin/sh
# Configures (or refreshes) one build tree under build/ and builds it.
#   tools/build-tree.sh NAME [ninja target...]
# NAME is one of: x86_64 armhf arm64 asan tsan fuzz. Without targets, everything is built.
# JOBS limits the parallel compile jobs (default: the processors this process may use);
# TREE_PREFIX names the trees build/<prefix>NAME instead, for a private set on a shared machine;
# VELMORAX_TESTS=OFF leaves the tests out (make builds without them, make test with them).
set -eu
cd "$(dirname "$0")/.."

name=$1
shift
jobs=${JOBS:-$(nproc)}

case "$name" in
    x86_64) options="-DVELMORAX_ARCH=x86_64" ;;
    armhf) options="-DCMAKE_TOOLCHAIN_FILE=cmake/armhf.cmake" ;;
    arm64) options="-DCMAKE_TOOLCHAIN_FILE=cmake/arm64.cmake" ;;
    asan) options="-DVELMORAX_ARCH=x86_64 -DVELMORAX_SANITIZE=address,undefined" ;;
    tsan) options="-DVELMORAX_ARCH=x86_64 -DVELMORAX_SANITIZE=thread" ;;
    fuzz) options="-DVELMORAX_ARCH=x86_64 -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
                   -DVELMORAX_FUZZ=ON" ;;
    *) echo "unknown build tree: $name" >&2; exit 2 ;;
esac

dir="build/${TREE_PREFIX-}$name"
# A toolchain file only counts when a tree is first configured: given again, CMake warns that
# it went unused.
if [ -f "$dir/CMakeCache.txt" ]; then
    options=$(printf '%s\n' $options | grep -v '^-DCMAKE_TOOLCHAIN_FILE=' || true)
fi
# shellcheck disable=SC2086 # options is a word list without spaces
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORAX_TESTS="${VELMORAX_TESTS:-ON}" \
    $options >/dev/null
ninja -C "$dir" -j "$jobs" "$@"
