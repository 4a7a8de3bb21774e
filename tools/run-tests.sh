#!/bin/bash
# Builds and runs every test suite: native, both ARM targets under qemu-user, the address and
# undefined-behaviour sanitizers, the thread sanitizer and the fuzz targets; then builds the
# Debian packages from the three plain trees and checks them ("packages").
#   tools/run-tests.sh [TREE...]     (default: x86_64 armhf arm64 asan tsan fuzz packages)
# JOBS and TREE_PREFIX as for tools/build-tree.sh.
# Every tree runs even when an earlier one failed; the exit status is non-zero if any failed.
# A check that cannot run as this user prints a "skipped: needs root" line; the summary counts
# those lines for each tree, so a run as another user never reads as the whole run.
set -uo pipefail
cd "$(dirname "$0")/.."

jobs=${JOBS:-$(nproc)}
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(x86_64 armhf arm64 asan tsan fuzz packages)

# logged COMMAND...: runs the command with its output also kept in $log, for the summary.
logged() {
    "$@" 2>&1 | tee -a "$log"
}

ctest_in() {
    local dir=$1
    shift
    logged ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

# The packages of the three plain trees (built here when run alone), into build/packages.
run_packages() {
    local debs="build/${TREE_PREFIX-}packages"
    tools/build-tree.sh x86_64 velmorax velmorax_lv2_bundle velmorax_render old_system_host &&
        tools/build-tree.sh armhf velmorax velmorax_lv2_bundle old_system_host &&
        tools/build-tree.sh arm64 velmorax velmorax_lv2_bundle old_system_host || return 1
    rm -rf "$debs"
    tools/package/build-debs.sh "$debs" && logged bash tests/packaging/check_packages.sh "$debs"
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
skipped=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for name in "${trees[@]}"; do
    echo "=== $name ==="
    start=$SECONDS
    : >"$log"
    if run_tree "$name"; then result=passed; else result=FAILED; failed=1; fi
    line=$(printf '%-8s %-7s %4d s' "$name" "$result" $((SECONDS - start)))
    count=$(grep -c 'skipped: needs root' "$log")
    if [ "$count" -gt 0 ]; then
        line="$line   $count skipped: need root"
        skipped=$((skipped + count))
    fi
    summary+=("$line")
done

echo "=== summary ==="
printf '%s\n' "${summary[@]}"
if [ "$skipped" -gt 0 ]; then
    echo "$skipped checks did not run: they need root (CI runs them as root)"
fi
exit $failed
