#!/bin/sh
# Makes, once, a Debian 11 ("bullseye", glibc 2.31) root for one target: the C library, its
# start files and link-time files, unpacked from Debian's packages. The plug-ins link against it,
# so they need no newer symbol version than such a system has, and the old-system test loads them
# with its C library and loader (ARM under qemu-user -L).
#   tools/debian11-root.sh ARCH DIR        ARCH: x86_64 | armhf | arm64
# Runs as any user: apt-get reads bullseye's package lists into a private state and cache beside
# DIR and downloads the packages, and dpkg-deb unpacks them; nothing is installed, and the root is
# never entered with chroot. A finished root is kept and reused. Needs Debian's package archive.
set -eu

arch=$1
dir=$2
case "$arch" in
    x86_64) debian_arch=amd64 ;;
    armhf | arm64) debian_arch=$arch ;;
    *) echo "unknown target: $arch" >&2; exit 2 ;;
esac
mirror=http://deb.debian.org/debian
# The C library and its development files, and the GCC runtime that a C program's link looks for
# (as needed) beside them.
packages="libc6 libc6-dev libgcc-s1"

. "$(dirname "$0")/debian-root-once.sh"
begin_root "$dir"
echo "Making the Debian 11 $debian_arch root in $dir"
# Read after the system's own settings (its proxy, say), so these win.
apt=$dir.apt
rm -rf "$apt"
mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" \
    "$apt/preferences.d" "$apt/debs"
: >"$apt/status"
echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror bullseye main" \
    >"$apt/sources.list"
cat >"$apt/apt.conf" <<EOF
Dir::State "$apt";
Dir::State::Lists "$apt/lists";
Dir::State::status "$apt/status";
Dir::Cache "$apt/cache";
Dir::Etc::SourceList "$apt/sources.list";
Dir::Etc::SourceParts "$apt/sources.list.d";
Dir::Etc::Preferences "$apt/preferences";
Dir::Etc::PreferencesParts "$apt/preferences.d";
APT::Architecture "$debian_arch";
APT::Architectures { "$debian_arch"; };
APT::Sandbox::User "$(id -un)";
Acquire::Languages "none";
EOF
apt_get() { apt-get -q -c "$apt/apt.conf" "$@"; }
# shellcheck disable=SC2086 # one word per package
{ apt_get update && (cd "$apt/debs" && apt_get download $packages); } >"$dir.log" 2>&1 || {
    tail -n 20 "$dir.log" >&2
    exit 1
}

# Laid out as Debian 11 installs it, with /lib and the loader's folder inside /usr.
mkdir -p "$dir/usr/lib"
ln -s usr/lib "$dir/lib"
if [ "$arch" = x86_64 ]; then
    mkdir -p "$dir/usr/lib64"
    ln -s usr/lib64 "$dir/lib64"
fi
for deb in "$apt/debs"/*.deb; do
    dpkg-deb --fsys-tarfile "$deb" | tar -x --no-same-owner --keep-directory-symlink -C "$dir"
done
# Link-time names such as libm.so and the loader point at /lib/...: make them point inside the
# root, or the linker falls back to the static archives.
for libs in "$dir/usr/lib" "$dir/usr/lib64"; do
    [ -d "$libs" ] && find "$libs" -type l -lname '/*'
done | while read -r link; do
    ln -sfnr "$dir$(readlink "$link")" "$link"
done
rm -rf "$apt"
finish_root "$dir"
