#!/bin/sh
# Installs the Debian packages that building (make) or testing (make test) needs, and only those
# that are missing.
#   tools/install-deps.sh build|test
# build: the compilers, cross compilers, qemu-user (the ARM bundles' Turtle files are written
#        by the ARM build under it), Debian's archive keys (the Debian 11 roots the plug-ins link
#        against are downloaded with apt-get), the LV2 headers, libsndfile (render tool), sox
#        and matplotlib (demo), dpkg-dev (packages);
# test:  those, and the test libraries, clang and sanitizer runtimes, clang-format (14, the
#        house style's check), valgrind, Debian's LV2 clients, a third-party VST 2.x plug-in,
#        the locales, lintian and debootstrap (the whole roots the packages are installed into,
#        as root).
# As root: apt-get update, then one apt-get install of exactly the missing packages, without the
# packages they only recommend.
# Otherwise: prints one line, the missing packages and the command that installs them, and fails,
# so nothing half-builds.
set -eu

BUILD_PACKAGES="
g++ cmake ninja-build pkg-config
g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user
debian-archive-keyring lv2-dev libsndfile1-dev
sox python3-matplotlib python3-pil
dpkg-dev
"
TEST_PACKAGES="
googletest libbenchmark-dev libsoundtouch-dev
clang libclang-rt-14-dev clang-format
valgrind binutils
dpf-plugins-vst
lilv-utils sordi liblilv-dev
locales-all
lintian debootstrap
"

case "${1-}" in
    build) packages=$BUILD_PACKAGES ;;
    test) packages="$BUILD_PACKAGES $TEST_PACKAGES" ;;
    *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages:$missing; install them with" \
        "sudo apt-get update && sudo apt-get install --no-install-recommends$missing" >&2
    exit 1
fi

echo "Installing missing Debian packages:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086 # one word per package
apt-get install -y --no-install-recommends $missing
