#!/bin/sh
# Installs the Debian packages that building and testing need, and only those that are missing.
# As root: apt-get update, then one apt-get install of exactly the missing packages.
# Otherwise: prints the one line to run and fails, so nothing half-builds.
set -eu

PACKAGES="
g++ cmake ninja-build
g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user
googletest libbenchmark-dev libsoundtouch-dev pkg-config
clang libclang-rt-14-dev
valgrind libsndfile1-dev sox binutils
python3-matplotlib python3-pil
debootstrap
dpf-plugins-vst
lv2-dev lilv-utils sordi liblilv-dev
locales-all
"

missing=""
for package in $PACKAGES; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing="$missing $package"
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run this once, then try again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y$missing" >&2
    exit 1
fi

echo "Installing missing Debian packages:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update
# shellcheck disable=SC2086 # one word per package
apt-get install -y $missing
