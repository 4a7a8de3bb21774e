#!/bin/bash
# Builds and runs every test suite: native, both ARM targets under qemu-user, the address and
# undefined-behaviour sanitizers, the thread sanitizer and the fuzz targets.
#   tools/run-tests.sh [TREE...]     (default: x86_64 armhf arm64 asan tsan fuzz)
# JOBS and TREE_PREFIX as for tools/build-tree.sh.
# Every tree runs even when an earlier one failed; the exit status is non-zero if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(x86_64 armhf arm64 asan tsan fuzz)

ctest_in() {
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

run_tree() {
    local name=$1 dir="build/${TREE_PREFIX-}$1"
    tools/build-tree.sh "$name" || return 1
    # The thread sanitizer runs the tests that exercise more than one thread.
    if [ "$name" = tsan ]; then
        ctest_in "$dir" -L threads
    else
        ctest_in "$dir"
    fi
}

summary=()
failed=0
for name in "${trees[@]}"; do
    echo "=== $name ==="
    start=$SECONDS
    if run_tree "$name"; then result=passed; else result=FAILED; failed=1; fi
    summary+=("$(printf '%-8s %-7s %4d s' "$name" "$result" $((SECONDS - start)))")
done

echo "=== summary ==="
printf '%s\n' "${summary[@]}"
exit $failed
