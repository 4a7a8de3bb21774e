#!/bin/bash
# Builds and runs every test suite: native, both ARM targets under qemu-user, the address and
# undefined-behaviour sanitizers, the thread sanitizer and the fuzz targets; then builds the
# Debian packages from the three plain trees and checks them ("packages").
#   tools/run-tests.sh [TREE...]     (default: x86_64 armhf arm64 asan tsan fuzz packages)
# JOBS and TREE_PREFIX as for tools/build-tree.sh.
# Every tree runs even when an earlier one failed; the exit status is non-zero if any failed.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(x86_64 armhf arm64 asan tsan fuzz packages)

ctest_in() {
    local dir=$1
    shift
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

# The packages of the three plain trees (built here when run alone), into build/packages.
run_packages() {
    local debs="build/${TREE_PREFIX-}packages"
    tools/build-tree.sh x86_64 velmorax velmorax_lv2_bundle velmorax_render old_system_host &&
        tools/build-tree.sh armhf velmorax velmorax_lv2_bundle old_system_host &&
        tools/build-tree.sh arm64 velmorax velmorax_lv2_bundle old_system_host || return 1
    rm -rf "$debs"
    tools/package/build-debs.sh "$debs" && bash tests/packaging/check_packages.sh "$debs"
}

run_tree() {
    local name=$1 dir="build/${TREE_PREFIX-}$1"
    [ "$name" = packages ] && { run_packages; return; }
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
