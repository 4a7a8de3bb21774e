#!/bin/sh
# Installs the desktop plug-in (the VST 2.x file and the LV2 bundle) and the render tool with its
# manual page where hosts and shells look, or removes them again (make install, make uninstall).
#   tools/install.sh install|uninstall system|user VST_FILE LV2_BUNDLE RENDER_TOOL MANUAL_PAGE
# system: $DESTDIR$PREFIX/lib/vst, lib/lv2, bin and share/man/man1 (PREFIX: /usr/local);
# user:   ~/.vst, ~/.lv2, ~/.local/bin and ~/.local/share/man/man1.
# Uninstalling takes only the file names from the arguments. The plug-in folders go when empty,
# and so do the other folders an install made (a record in the installed bundle keeps them);
# those that were there before stay.
set -eu

action=$1
form=$2
vst=$3
bundle=$4
render=$5
manual=$6

case "$form" in
    system)
        base=${DESTDIR-}${PREFIX:-/usr/local}
        vst_dir=$base/lib/vst lv2_dir=$base/lib/lv2 bin_dir=$base/bin man_dir=$base/share/man/man1
        ;;
    user)
        vst_dir=$HOME/.vst lv2_dir=$HOME/.lv2 bin_dir=$HOME/.local/bin
        man_dir=$HOME/.local/share/man/man1
        ;;
    *) echo "install.sh: system or user, not $form" >&2; exit 2 ;;
esac
bundle_name=$(basename "$bundle")
# The folders the installs made, one a line, named without DESTDIR; hosts ignore a hidden file.
record=$lv2_dir/$bundle_name/.folders-made-by-install
stage=${DESTDIR-}
[ "$form" = system ] || stage=

# missing_folders DIR...: DIR and each of its parents that does not exist yet, without DESTDIR.
missing_folders() {
    for dir in "$@"; do
        while [ ! -e "$dir" ]; do
            echo "${dir#"$stage"}"
            dir=$(dirname "$dir")
        done
    done
}

case "$action" in
    install)
        for file in "$vst" "$bundle" "$render" "$manual"; do
            [ -e "$file" ] || { echo "install.sh: $file is missing: run make first" >&2; exit 1; }
        done
        made=$(missing_folders "$vst_dir" "$lv2_dir" "$bin_dir" "$man_dir")
        made_before=$(cat "$record" 2>/dev/null || true)
        install -d -m 755 "$vst_dir" "$lv2_dir/$bundle_name" "$bin_dir" "$man_dir"
        install -m 644 "$vst" "$vst_dir/"
        # A bundle left by an older version may hold files this one no longer has.
        rm -rf "${lv2_dir:?}/$bundle_name"/*
        install -m 644 "$bundle"/* "$lv2_dir/$bundle_name/"
        install -m 755 "$render" "$bin_dir/"
        install -m 644 "$manual" "$man_dir/"
        printf '%s\n' "$made_before" "$made" | sed '/^$/d' | LC_ALL=C sort -u >"$record"
        echo "installed $vst_dir/$(basename "$vst"), $lv2_dir/$bundle_name/," \
            "$bin_dir/$(basename "$render")"
        ;;
    uninstall)
        made=$(cat "$record" 2>/dev/null || true)
        rm -f "$vst_dir/$(basename "$vst")" "$bin_dir/$(basename "$render")" \
            "$man_dir/$(basename "$manual")"
        rm -rf "${lv2_dir:?}/$bundle_name"
        # Deepest first, so that a folder emptied by removing its own made folder goes too.
        printf '%s\n' "$made" "${vst_dir#"$stage"}" "${lv2_dir#"$stage"}" | sed '/^$/d' |
            LC_ALL=C sort -ru | while IFS= read -r dir; do
            if [ -d "$stage$dir" ]; then rmdir --ignore-fail-on-non-empty "$stage$dir"; fi
        done
        echo "removed Velmorax from $vst_dir, $lv2_dir and $bin_dir"
        ;;
    *) echo "install.sh: install or uninstall, not $action" >&2; exit 2 ;;
esac
