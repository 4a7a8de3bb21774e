#!/bin/sh
# check_clients.sh judges our files only:
#   - broken bundles of other plug-ins among the system's bundles fail neither the validation nor
#     lv2info (a host library that reads every manifest would complain about them);
#   - a fault in our bundle's Turtle still fails the validation, which names it; a term of an
#     exempt vocabulary alone does not.
#   validate_scope_test.sh LV2_DIR BUNDLE URI MONO_URI RENDER_TOOL WORK_DIR  (as for check_clients.sh)
set -eu

here=$(cd "$(dirname "$0")" && pwd)
lv2_dir=$(cd "$1" && pwd)
bundle=$2
uri=$3
mono_uri=$4
render=$5
work=$6
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/system" "$work/ours"

# The system's bundles, and two of other makers' with the faults found in the wild: terms of a
# vocabulary that no schema defines and an object outside its property's range; a manifest that
# is not Turtle.
for existing in /usr/lib/lv2/*; do
    ln -s "$existing" "$work/system/"
done
mkdir "$work/system/foreign-terms.lv2" "$work/system/foreign-syntax.lv2"
cat >"$work/system/foreign-terms.lv2/manifest.ttl" <<'EOF'
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
<urn:example:foreign-terms>
    a lv2:Plugin ;
    lv2:binary <foreign.so> ;
    <http://example.org/vocabulary#brand> "Example" ;
    lv2:extensionData <urn:example:not-extension-data> .
EOF
printf '<urn:example:foreign-syntax> a lv2:Plugin\n' >"$work/system/foreign-syntax.lv2/manifest.ttl"
for check in validate lv2info; do
    out=$(sh "$here/check_clients.sh" "$check" "$lv2_dir" "$bundle" "$uri" "$mono_uri" "$render" \
        "$work/foreign-$check" "$work/system" 2>&1) ||
        fail "$check with broken foreign bundles: $out"
done

# ours NAME EXPECTED LINE: our bundle with LINE added to its plug-in in manifest.ttl; EXPECTED is
# "pass", or a text the failure must show.
ours() {
    name=$1 expected=$2 line=$3
    copy=$work/ours/$(echo "$name" | tr ' ' -)
    mkdir -p "$copy"
    cp -R "$lv2_dir/$bundle" "$copy/"
    awk -v subject="<$uri>" -v line="$line" '{ print } $0 == subject { print line }' \
        "$lv2_dir/$bundle/manifest.ttl" >"$copy/$bundle/manifest.ttl"
    grep -qxF "$line" "$copy/$bundle/manifest.ttl" || { fail "$name: no <$uri> in manifest.ttl"; return; }
    status=0
    out=$(sh "$here/check_clients.sh" validate "$copy" "$bundle" "$uri" "$mono_uri" "$render" "$copy/work" 2>&1) ||
        status=$?
    if [ "$expected" = pass ]; then
        [ "$status" -eq 0 ] || fail "$name: $out"
    elif [ "$status" -eq 0 ] || ! printf '%s\n' "$out" | grep -qF "$expected"; then
        fail "$name: expected a failure naming $expected, got: $out"
    fi
}

ours "a misspelt property" "lv2core#nmae" '    lv2:nmae "Velmorax" ;'
ours "an object outside the range" "Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData>" \
    '    lv2:extensionData <urn:example:not-extension-data> ;'
ours "a term of an exempt vocabulary" pass '    <http://moddevices.com/ns/mod#brand> "KAVO318" ;'

[ "$failures" -eq 0 ] || exit 1
echo "broken foreign bundles ignored; faults in ours found, exempt vocabularies let through"
