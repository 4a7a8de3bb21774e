#!/bin/sh
# Makes, once, a whole installed Debian root (debootstrap, both stages) for the package tests,
# which install the packages into it with dpkg inside chroot. A finished root is kept and reused.
#   make_root.sh SUITE DIR [PACKAGE...]      SUITE: bullseye | bookworm; the packages come too
# Needs root and Debian's package archive.
set -eu

suite=$1
dir=$2
shift 2
done_mark=$dir/.velmorax-root-complete
[ -f "$done_mark" ] && exit 0

mkdir -p "$(dirname "$dir")"
exec 9>"$dir.lock"
flock 9
[ -f "$done_mark" ] && exit 0
if [ "$(id -u)" -ne 0 ] || ! command -v debootstrap >/dev/null 2>&1; then
    echo "make_root.sh: needs root and debootstrap (tools/install-deps.sh test)" >&2
    exit 1
fi
rm -rf "$dir"
echo "Making the Debian $suite root in $dir"
include=$(echo "$@" | tr ' ' ,)
debootstrap --variant=minbase ${include:+--include="$include"} "$suite" "$dir" \
    http://deb.debian.org/debian >"$dir.log" 2>&1 || {
    tail -n 20 "$dir.log" >&2
    exit 1
}
rm -f "$dir"/var/cache/apt/archives/*.deb
touch "$done_mark"
