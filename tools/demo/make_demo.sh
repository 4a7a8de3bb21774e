#!/usr/bin/env bash
# make_demo.sh NATIVE_BUILD_DIR OUT_DIR
# Renders the demo phrase through every factory program of the desktop plug-in into
# OUT_DIR/NN-name.wav, draws one spectrogram per program (OUT_DIR/NN-name.png) with sox and
# writes OUT_DIR/index.md, which shows each picture with the program's settings.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 NATIVE_BUILD_DIR OUT_DIR" >&2
    exit 2
fi
build=$1
out=$2
demo=$build/velmorax_demo
plugin=$(ls "$build"/velmorax_*.so 2>/dev/null | head -n 1 || true)
for needed in "$demo" "$plugin"; do
    if [ ! -e "$needed" ]; then
        echo "make_demo.sh: ${needed:-the plug-in} not found in $build: build it first" >&2
        exit 1
    fi
done
command -v sox >/dev/null || { echo "make_demo.sh: sox is needed for the pictures" >&2; exit 1; }

mkdir -p "$out"
# Only our own earlier results go, so a renamed program leaves no stale picture behind.
rm -f "$out"/[0-9][0-9]-*.wav "$out"/[0-9][0-9]-*.png "$out"/index.md "$out"/input/phrase.*

list=$(mktemp)
trap 'rm -f "$list"' EXIT
"$demo" "$plugin" "$out" >"$list"

# Pictures: mixed to mono, resampled to 8 kHz so the axis runs from 0 to 4 kHz, where the
# sub and up voices and the lower filter settings lie; 90 dB of range keeps quiet voices visible.
while IFS=$'\t' read -r stem title settings; do
    sox -V1 "$stem.wav" -n remix - rate 8k spectrogram \
        -x 1000 -y 1025 -z 85 -t "$title" -c "$settings" -o "$stem.png"
done <"$list"

count=$(ls "$out"/[0-9][0-9]-*.png | wc -l)
echo "demo: $count programs rendered into $out (see $out/index.md)"
