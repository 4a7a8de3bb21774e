#!/bin/sh
# Prints one name of Velmorax's LV2 identity, read from effect/velmorax_lv2.h, where it is
# written once, for the scripts that the build does not hand it to:
#   tools/lv2_identity.sh NAME      NAME: kVelmoraxUri, kVelmoraxLv2Bundle, kVelmoraxLv2Binary, ...
set -eu
header=$(dirname "$0")/../effect/velmorax_lv2.h
value=$(sed -n "s/^constexpr const char\* $1 = \"\([^\"]*\)\";.*/\1/p" "$header")
[ -n "$value" ] || { echo "lv2_identity.sh: no $1 in $header" >&2; exit 1; }
printf '%s\n' "$value"
