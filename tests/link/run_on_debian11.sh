#!/bin/sh
# Loads a plug-in with Debian 11's C library and dynamic loader, through old_system_host (built
# against that root), then with this machine's; both runs must pass their checks and render the
# same bits.
#   run_on_debian11.sh ARCH ROOT HOST PLUGIN LV2_BUNDLE [EMULATOR...]
# ARM targets give their emulator command for this machine's libraries (qemu-arm -L /usr/...);
# the Debian 11 run uses the same qemu with -L ROOT. x86_64 runs the root's loader directly.
set -eu

arch=$1
root=$2
host=$3
plugin=$4
bundle=$5
shift 5

case "$arch" in
    x86_64)
        old_system() {
            "$root/lib64/ld-linux-x86-64.so.2" --library-path "$root/lib/x86_64-linux-gnu" "$@"
        }
        ;;
    armhf | arm64)
        qemu=$1
        old_system() { "$qemu" -L "$root" "$@"; }
        ;;
    *) echo "unknown target: $arch"; exit 2 ;;
esac

status=0
echo "--- Debian 11:"
old=$(old_system "$host" "$plugin" "$bundle") || { code=$?; status=1; echo "FAIL: exit status $code"; }
echo "$old"
echo "--- this machine:"
new=$("$@" "$host" "$plugin" "$bundle") || { code=$?; status=1; echo "FAIL: exit status $code"; }
echo "$new"

case "$old" in
    "libc 2.31"*) ;;
    *) echo "FAIL: the first run did not use Debian 11's C library"; status=1 ;;
esac
# Everything after the C library's version must match.
if [ "$(echo "$old" | sed 1d)" != "$(echo "$new" | sed 1d)" ]; then
    echo "FAIL: the two C libraries gave different results"
    status=1
fi
[ "$status" -eq 0 ] && echo "loads and renders alike on Debian 11"
exit "$status"
