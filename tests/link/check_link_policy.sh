#!/bin/sh
# Checks a built plug-in against the link policy of the deliverables:
#   - ELF class and machine of the target (armhf also: EABI version 5, hard-float ABI flag);
#   - NEEDED lists only libc, libm, libdl, libpthread and the dynamic loader;
#   - the entry (VSTPluginMain unless named) is the only defined, non-local dynamic symbol;
#   - no C library symbol version newer than GLIBC_2.27, so that systems from Debian 10 and
#     Ubuntu 18.04 on load the file.
# Prints the highest GLIBC symbol version the file needs.
#   check_link_policy.sh FILE ARCH [READELF [ENTRY]]      ARCH: x86_64 | armhf | arm64
# The host's readelf reads every ELF, so cross builds use it too.
set -eu

file=$1
arch=$2
readelf=${3:-readelf}
entry=${4:-VSTPluginMain}
problems=0

fail() {
    echo "FAIL: $*"
    problems=$((problems + 1))
}

header=$("$readelf" -h "$file")
field() { printf '%s\n' "$header" | sed -n "s/^ *$1: *//p"; }

case "$arch" in
    x86_64) class=ELF64 machine="Advanced Micro Devices X86-64" ;;
    arm64) class=ELF64 machine=AArch64 ;;
    armhf) class=ELF32 machine=ARM ;;
    *) echo "unknown target: $arch"; exit 2 ;;
esac
[ "$(field Class)" = "$class" ] || fail "class is $(field Class), expected $class"
[ "$(field Machine)" = "$machine" ] || fail "machine is $(field Machine), expected $machine"
[ "$(field Type | cut -d' ' -f1)" = DYN ] || fail "not a shared object: $(field Type)"

if [ "$arch" = armhf ]; then
    flags=$(field Flags | cut -d, -f1)
    # EF_ARM_EABIMASK is the top byte; EF_ARM_ABI_FLOAT_HARD is 0x400.
    [ $(((flags >> 24) & 0xff)) -eq 5 ] || fail "EABI version is not 5 (e_flags $flags)"
    [ $((flags & 0x400)) -ne 0 ] || fail "hard-float ABI flag missing (e_flags $flags)"
fi

needed=$("$readelf" -d -W "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for lib in $needed; do
    case "$lib" in
        libc.so.* | libm.so.* | libdl.so.* | libpthread.so.* | ld-linux*.so.*) ;;
        *) fail "NEEDED $lib is not allowed" ;;
    esac
done

# --dyn-syms -W columns: Num: Value Size Type Bind Vis Ndx Name
exported=$("$readelf" --dyn-syms -W "$file" |
    awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && $5 != "LOCAL" { sub(/@.*/, "", $8); print $8 }' |
    sort -u)
for symbol in $exported; do
    [ "$symbol" = "$entry" ] || fail "exports $symbol besides $entry"
done
[ "$exported" = "$entry" ] || fail "$entry is not exported"

glibc=$("$readelf" -V -W "$file" | grep -o 'GLIBC_[0-9][0-9.]*' | sort -u -V | tail -n 1)
newest_allowed=GLIBC_2.27
if [ -n "$glibc" ] &&
    [ "$(printf '%s\n' "$glibc" "$newest_allowed" | sort -V | tail -n 1)" != "$newest_allowed" ]; then
    fail "needs $glibc, newer than $newest_allowed"
fi
echo "$file: $(field Class) $(field Machine); NEEDED: $(echo $needed); highest symbol version ${glibc:-none}"

[ "$problems" -eq 0 ] || exit 1
echo "link policy: ok"
