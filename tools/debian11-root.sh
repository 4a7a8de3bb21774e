#!/bin/sh
# Makes, once, a minimal Debian 11 ("bullseye", glibc 2.31) root for one target. The plug-ins
# link against its C library, so they need no newer symbol version than such a system has, and
# the old-system test loads them with its C library and loader (ARM under qemu-user -L).
#   tools/debian11-root.sh ARCH DIR        ARCH: x86_64 | armhf | arm64
# The root is only unpacked (debootstrap --foreign), never entered with chroot; a finished root
# is kept and reused. Needs root (debootstrap) and Debian's package archive.
set -eu

arch=$1
dir=$2
case "$arch" in
    x86_64) debian_arch=amd64 ;;
    armhf | arm64) debian_arch=$arch ;;
    *) echo "unknown target: $arch" >&2; exit 2 ;;
esac

. "$(dirname "$0")/debian-root-once.sh"
begin_root "$dir"
echo "Making the Debian 11 $debian_arch root in $dir"
debootstrap --foreign --variant=minbase --arch="$debian_arch" --include=libc6-dev \
    bullseye "$dir" >"$dir.log" 2>&1 || {
    tail -n 20 "$dir.log" >&2
    exit 1
}

# The first stage unpacks only the required packages; the C library's development files are
# downloaded with them and unpacked here, without dpkg.
for package in libc6-dev linux-libc-dev; do
    dpkg-deb -x "$dir"/var/cache/apt/archives/"$package"_*.deb "$dir"
done
# Link-time names such as libm.so and the loader point at /lib/...: make them point inside the root, or the
# linker falls back to the static archives.
for libs in "$dir/usr/lib" "$dir/usr/lib64"; do
    [ -d "$libs" ] && find "$libs" -type l -lname '/*'
done | while read -r link; do
    ln -sfnr "$dir$(readlink "$link")" "$link"
done
rm -rf "$dir/var/cache/apt/archives"/*.deb
finish_root "$dir"
