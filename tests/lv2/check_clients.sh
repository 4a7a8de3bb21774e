#!/bin/sh
# Debian's LV2 clients on the desktop bundle, with LV2's own bundles and no other plug-ins':
#   validate   sord_validate finds nothing in the bundle's files against LV2's vocabularies (the
#              files lv2_validate reads), but for terms of a vocabulary that LV2's schemas do not
#              define and that is exempt by name (exempt_vocabularies below), and sordi reads
#              them without a warning;
#   lv2info    lists each edition's ports: its audio ports, one control per parameter that the
#              VST 2.x edition lists (velmorax_render --list) in that order, without the unused
#              ones, and the enable switch; their ranges; the 17 presets; urid:map as an optional
#              feature;
#   lv2apply   renders a file with control values set by symbol, bit for bit as velmorax_render
#              renders it with the same settings (lv2apply runs one frame at a time), in both
#              editions;
#   lv2bench   runs it.
#   check_clients.sh CHECK LV2_DIR BUNDLE URI MONO_URI RENDER_TOOL WORK_DIR [SYSTEM_LV2]
#   (LV2_DIR holds the bundle folder named BUNDLE; URI and MONO_URI are the two editions';
#   SYSTEM_LV2 is where the system's bundles are, /usr/lib/lv2 unless given)
set -eu

check=$1
lv2_dir=$(cd "$2" && pwd)  # lilv takes only absolute paths
bundle=$lv2_dir/$3
uri=$4
mono_uri=$5
render=$6
work=$7
system_lv2=${8:-/usr/lib/lv2}
mkdir -p "$work"

fail() {
    echo "FAIL: $*"
    exit 1
}

# LV2's own bundles as Debian's lv2-dev installs them (the core, the extensions, the schemas):
# they define the vocabularies and the plug-in classes. Other plug-ins' bundles beside them are
# theirs to get right, so the clients and the validator see only these and ours.
lv2_own=$work/lv2-own
rm -rf "$lv2_own"
mkdir -p "$lv2_own"
for name in $(dpkg -L lv2-dev | sed -n 's|^/usr/lib/lv2/\([^/]*\.lv2\)$|\1|p'); do
    ln -s "$system_lv2/$name" "$lv2_own/$name"
done
[ -e "$lv2_own/core.lv2/manifest.ttl" ] || fail "no LV2 core bundle in $system_lv2 (lv2-dev)"
export LV2_PATH="$lv2_dir:$lv2_own"

# Vocabularies that hosts read but Debian ships no schema for: the validator can only call their
# terms undefined, so a finding that names one is not held against the bundle.
exempt_vocabularies="http://moddevices.com/ns/mod#"

# findings [FILE...]: what sord_validate finds in LV2's own files and the given ones, one finding
# a line (it breaks some over two), without its summary.
findings() {
    # shellcheck disable=SC2046 # one word per file
    sord_validate -l $(find -L "$lv2_own" -name '*.ttl' | LC_ALL=C sort) "$@" 2>&1 |
        awk '/^\t/ { line = line $0; next } line != "" { print line } { line = $0 }
             END { if (line != "") print line }' |
        grep -v -e '^Found [0-9]* errors among' -e '^Skipping file' || true
}

case "$check" in
validate)
    # Ours are the findings that our files add, less those about exempt vocabularies.
    findings >"$work/lv2-own-findings.txt"
    findings "$bundle"/*.ttl | grep -vxF -f "$work/lv2-own-findings.txt" >"$work/findings.txt" || true
    for vocabulary in $exempt_vocabularies; do
        grep -vF "$vocabulary" "$work/findings.txt" >"$work/judged.txt" || true
        mv "$work/judged.txt" "$work/findings.txt"
    done
    [ ! -s "$work/findings.txt" ] || fail "sord_validate on $bundle: $(cat "$work/findings.txt")"
    for file in "$bundle"/*.ttl; do
        out=$(sordi "$file" 2>&1 >/dev/null) || fail "sordi cannot read $file: $out"
        [ -z "$out" ] || fail "sordi on $file: $out"
    done
    echo "sord_validate against LV2's own bundles, sordi: no errors, no warnings in our files"
    ;;
lv2info)
    "$render" --list >"$work/list.txt"
    # The ids of the VST 2.x listing's parameter table, in order, but the unused ones.
    ids=$(awk '/^Parameters/ { on = 1; getline; next } /^$/ { on = 0 } on && $2 != "(unused)" { print $1 }' \
        "$work/list.txt")
    programs=$(awk '/^Programs/ { on = 1; getline; next } on { sub(/^ +[0-9]+ +/, ""); sub(/  .*/, ""); print }' \
        "$work/list.txt" | sort)
    [ "$(printf '%s\n' "$programs" | wc -l)" -eq 17 ] || fail "the listing has not 17 programs"
    for edition in "$uri in_1 in_2 out_1 out_2" "$mono_uri in_1 out_1"; do
        # shellcheck disable=SC2086 # a URI and its audio ports' symbols, one word each
        set -- $edition
        edition_uri=$1
        shift
        info=$work/lv2info-$(echo "$edition_uri" | tr -c 'a-z0-9\n' _).txt
        lv2info "$edition_uri" >"$info" 2>"$info.err" || fail "lv2info: $(cat "$info.err")"
        [ ! -s "$info.err" ] || fail "lv2info complains: $(cat "$info.err")"
        symbols=$(sed -n 's/^\t\tSymbol: *//p' "$info")
        # shellcheck disable=SC2086 # one id a word
        expected=$(printf '%s\n' "$@" $ids enabled)
        [ "$symbols" = "$expected" ] || fail "$edition_uri port symbols: $(echo $symbols), expected $(echo $expected)"
        # Ranges of a log control, a bipolar one, a choice and the enable switch.
        for port in "filter 150.000000 12000.000000 12000.000000" "out -24.000000 12.000000 0.000000" \
            "mode 0.000000 1.000000 0.000000" "enabled 0.000000 1.000000 1.000000"; do
            set -- $port
            range=$(awk -v s="$1" '$1 == "Symbol:" { on = $2 == s } on && /Minimum|Maximum|Default/ { printf "%s ", $2 }' \
                "$info")
            [ "$range" = "$2 $3 $4 " ] || fail "$1: minimum, maximum, default $range, expected $2 $3 $4"
        done
        grep -q 'Class: *Pitch Shifter Plugin' "$info" || fail "not listed as a pitch shifter"
        # Simple hosts pass no features: urid:map is only optional, and nothing is required.
        features=$(awk '/^\t[A-Z][A-Za-z ]*:/ { on = /^\tOptional Features:/ } on { print $NF }' "$info")
        for feature in http://lv2plug.in/ns/ext/urid#map http://lv2plug.in/ns/ext/state#threadSafeRestore; do
            printf '%s\n' "$features" | grep -qx "$feature" ||
                fail "$feature is not among the optional features: $(echo $features)"
        done
        ! grep -q 'Required Features' "$info" || fail "lv2info lists required features"
        presets=$(awk '/^\tPresets:/ { on = 1; next } on && /^\t   / { sub(/^[\t ]+/, ""); print; next } { on = 0 }' \
            "$info" | sort)
        [ "$presets" = "$programs" ] || fail "presets: $(echo $presets); programs: $(echo $programs)"
    done
    echo "lv2info: both editions' ports in parameter order ($(echo $ids | wc -w) controls and the enable switch), 17 presets named as the programs, urid:map and threadSafeRestore optional"
    ;;
lv2apply)
    # Two seconds of a plucked interval, different on the two channels.
    sox -n -r 44100 -c 2 -e floating-point -b 32 "$work/input.wav" synth 2 pluck 110 pluck 165
    settings="sub1 70 mode 1 filter 2400 up1int 1 out -3 detune 11.5"
    # shellcheck disable=SC2046 # pairs of words
    lv2apply -i "$work/input.wav" -o "$work/lv2apply.wav" \
        $(printf -- '-c %s %s ' $settings) "$uri" || fail "lv2apply failed"
    "$render" "$work/input.wav" "$work/render.wav" -b 1 --tail 0 \
        sub1=70 mode=Tight filter=2400 up1int=Fifth out=-3 detune=11.5
    sox -V1 "$work/lv2apply.wav" -t f32 "$work/lv2apply.f32"
    sox -V1 "$work/render.wav" -t f32 "$work/render.f32"
    [ "$(stat -c %s "$work/render.f32")" -eq $((2 * 2 * 44100 * 4)) ] || fail "render gave the wrong length"
    cmp "$work/lv2apply.f32" "$work/render.f32" || fail "lv2apply's output differs from velmorax_render's"
    # A mono file: the render tool feeds it to both inputs, and the mono edition's one output is
    # the stereo edition's left.
    sox -n -r 44100 -c 1 -e floating-point -b 32 "$work/mono.wav" synth 2 pluck 98
    # shellcheck disable=SC2046 # pairs of words
    lv2apply -i "$work/mono.wav" -o "$work/lv2apply-mono.wav" \
        $(printf -- '-c %s %s ' $settings) "$mono_uri" || fail "lv2apply failed on $mono_uri"
    "$render" "$work/mono.wav" "$work/render-mono.wav" -b 1 --tail 0 \
        sub1=70 mode=Tight filter=2400 up1int=Fifth out=-3 detune=11.5
    sox -V1 "$work/lv2apply-mono.wav" -t f32 "$work/lv2apply-mono.f32"
    sox -V1 "$work/render-mono.wav" -t f32 "$work/render-left.f32" remix 1
    [ "$(stat -c %s "$work/lv2apply-mono.f32")" -eq $((2 * 44100 * 4)) ] || fail "the mono edition gave the wrong length"
    cmp "$work/lv2apply-mono.f32" "$work/render-left.f32" ||
        fail "the mono edition's output differs from velmorax_render's left channel"
    echo "lv2apply: 88200 frames, bit for bit as velmorax_render; the mono edition as its left channel"
    ;;
lv2bench)
    for edition in "$uri" "$mono_uri"; do
        out=$(lv2bench -b 512 -n 88200 "$edition" 2>&1) || fail "lv2bench: $out"
        printf '%s\n' "$out" | grep -q "^[0-9.]* $edition\$" || fail "lv2bench: $out"
        echo "lv2bench: $out"
    done
    ;;
*)
    echo "unknown check: $check"
    exit 2
    ;;
esac
