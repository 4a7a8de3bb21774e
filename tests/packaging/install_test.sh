#!/bin/sh
# make install's script into a scratch DESTDIR and a scratch home: exactly the desktop files land
# where hosts look, also over an older bundle, the installed render tool finds the installed
# plug-in, and uninstalling leaves no file and none of the folders the install made behind, but
# the folders that were there.
#   install_test.sh SOURCE_DIR VST_FILE LV2_BUNDLE RENDER_TOOL WORK_DIR
set -eu

source=$1
vst=$2
bundle=$3
render=$4
work=$5
manual=$source/tools/render/velmorax_render.1
script=$source/tools/install.sh
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# files DIR: every file and link below DIR, one relative path a line.
files() { (cd "$1" && find . ! -type d | LC_ALL=C sort); }

# check FORM TOP PLUGIN_DIR BIN_DIR EXPECTED: install, compare the tree, run, uninstall.
check() {
    form=$1 top=$2 plugin_dir=$3 bin_dir=$4 expected=$5
    # An older version's bundle there first, with a file and a folder this one does not have and
    # one of its files in an older form: the install leaves exactly the new bundle's files.
    old_bundle=$(echo "$expected" | grep -m1 "/$(basename "$bundle")/")
    old_bundle=$top/$(dirname "${old_bundle#./}")
    first=$(cd "$bundle" && ls | head -n 1)
    mkdir -p "$old_bundle/retired"
    echo old >"$old_bundle/retired.ttl"
    echo old >"$old_bundle/retired/velmorax.so"
    echo old >"$old_bundle/$first"
    # The folders there before the install that uninstall must leave: all but the plug-in
    # folders and the bundle.
    kept=$(cd "$top" && find . -mindepth 1 -type d | grep -v -e "/$(basename "$bundle")" \
        -e '/\.\{0,1\}vst$' -e '/\.\{0,1\}lv2$' | LC_ALL=C sort)
    "$script" install "$form" "$vst" "$bundle" "$render" "$manual" >/dev/null ||
        { fail "$form: install failed"; return; }
    [ "$(files "$top")" = "$expected" ] || fail "$form installed: $(files "$top" | tr '\n' ' ')"
    [ ! -e "$old_bundle/retired" ] || fail "$form: the older bundle's folder is left"
    cmp -s "$bundle/$first" "$old_bundle/$first" || fail "$form: the older $first is left"
    [ -x "$top/$bin_dir/velmorax_render" ] || fail "$form: the render tool is not executable"
    # The copied tool runs from its installed folder and finds the plug-in in ~/.vst (a system
    # install under DESTDIR is not where the tool looks).
    if [ "$form" = user ]; then
        listing=$(env -u VST_PATH "$top/$bin_dir/velmorax_render" --list 2>&1) ||
            fail "the installed render tool does not run: $listing"
        case "$listing" in *"Sub Layer"*) ;; *) fail "the installed tool lists: $listing" ;; esac
    fi
    # A second install over the first gives the same tree.
    "$script" install "$form" "$vst" "$bundle" "$render" "$manual" >/dev/null
    [ "$(files "$top")" = "$expected" ] || fail "$form: a second install changed the tree"
    "$script" uninstall "$form" "$vst" "$bundle" "$render" "$manual" >/dev/null ||
        fail "$form: uninstall failed"
    left=$(files "$top")
    [ -z "$left" ] || fail "$form: uninstall left $(echo $left)"
    [ ! -e "$top/$plugin_dir/vst" ] && [ ! -e "$top/$plugin_dir/lv2" ] ||
        fail "$form: uninstall left the plug-in folders"
    folders=$(cd "$top" && find . -mindepth 1 -type d | LC_ALL=C sort)
    [ "$folders" = "$kept" ] ||
        fail "$form: uninstall left the folders $(echo "$folders" | tr '\n' ' ')"
}

rm -rf "$work"
mkdir -p "$work/destdir" "$work/home"

bundle_files=$(cd "$bundle" && ls | sed "s|^|$(basename "$bundle")/|")
expected=$( {
    echo ./usr/lib/vst/velmorax_x86_64.so
    echo "$bundle_files" | sed 's|^|./usr/lib/lv2/|'
    echo ./usr/bin/velmorax_render
    echo ./usr/share/man/man1/velmorax_render.1
    echo ./usr/lib/lv2/velmorax.lv2/.folders-made-by-install
} | LC_ALL=C sort)
DESTDIR=$work/destdir PREFIX=/usr check system "$work/destdir" usr/lib usr/bin "$expected"

expected=$( {
    echo ./.vst/velmorax_x86_64.so
    echo "$bundle_files" | sed 's|^|./.lv2/|'
    echo ./.local/bin/velmorax_render
    echo ./.local/share/man/man1/velmorax_render.1
    echo ./.lv2/velmorax.lv2/.folders-made-by-install
} | LC_ALL=C sort)
HOME=$work/home check user "$work/home" . .local/bin "$expected"

# Folders that were there before the install stay, empty or not; those it made below them go.
mkdir -p "$work/home/.local/bin" "$work/home/.local/share" "$work/home/.vst"
touch "$work/home/.vst/other.so"
for step in install install uninstall; do
    HOME=$work/home "$script" $step user "$vst" "$bundle" "$render" "$manual" >/dev/null ||
        fail "user $step over existing folders failed"
done
kept=$(cd "$work/home" && find . | LC_ALL=C sort | tr '\n' ' ')
[ "$kept" = ". ./.local ./.local/bin ./.local/share ./.vst ./.vst/other.so " ] ||
    fail "uninstall over existing folders left: $kept"

# Without the built files, install refuses before copying anything.
if DESTDIR=$work/destdir "$script" install system "$work/none.so" "$bundle" "$render" "$manual" \
    >/dev/null 2>&1; then
    fail "install went on without the plug-in"
fi
[ -z "$(files "$work/destdir")" ] || fail "a refused install copied files"

[ "$failures" -eq 0 ] || exit 1
echo "install and uninstall, system (DESTDIR, PREFIX=/usr) and per user: ok"
