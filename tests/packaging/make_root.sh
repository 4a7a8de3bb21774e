#!/bin/sh
# Makes, once, a whole installed Debian root (debootstrap, both stages) for the package tests,
# which install the packages into it with dpkg inside chroot. A finished root is kept and reused.
#   make_root.sh SUITE DIR [PACKAGE...]      SUITE: bullseye | bookworm; the packages come too
# Needs root and Debian's package archive.
set -eu

suite=$1
dir=$2
shift 2
[ "$(id -u)" -eq 0 ] || { echo "make_root.sh: needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null 2>&1 ||
    { echo "make_root.sh: debootstrap is missing (tools/install-deps.sh test installs it)" >&2; exit 1; }
. "$(dirname "$0")/../../tools/debian-root-once.sh"
begin_root "$dir"
echo "Making the Debian $suite root in $dir"
include=$(echo "$@" | tr ' ' ,)
debootstrap --variant=minbase ${include:+--include="$include"} "$suite" "$dir" \
    http://deb.debian.org/debian >"$dir.log" 2>&1 || {
    tail -n 20 "$dir.log" >&2
    exit 1
}
rm -f "$dir"/var/cache/apt/archives/*.deb
finish_root "$dir"
