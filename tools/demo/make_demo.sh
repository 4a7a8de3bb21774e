#!/usr/bin/env bash
# make_demo.sh NATIVE_BUILD_DIR OUT_DIR [SMALL_DIR]
# Renders the demo phrase through every factory program of the desktop plug-in into
# OUT_DIR/NN-name.wav, draws one spectrogram per program (OUT_DIR/NN-name.png) and writes
# OUT_DIR/index.md, which shows each picture with the program's settings. With SMALL_DIR, the
# pictures are also drawn small into SMALL_DIR (the README's, committed under docs/).
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: $0 NATIVE_BUILD_DIR OUT_DIR [SMALL_DIR]" >&2
    exit 2
fi
build=$1
out=$2
small=${3-}
demo=$build/velmorax_demo
plugin=$(ls "$build"/velmorax_*.so 2>/dev/null | head -n 1 || true)
for needed in "$demo" "$plugin"; do
    if [ ! -e "$needed" ]; then
        echo "make_demo.sh: ${needed:-the plug-in} not found in $build: build it first" >&2
        exit 1
    fi
done
# Debian's own Python: the one its matplotlib is installed for, whatever python3 is on PATH.
python=/usr/bin/python3
command -v sox >/dev/null && "$python" -c "import matplotlib, PIL" 2>/dev/null || {
    echo "make_demo.sh: sox and python3-matplotlib are needed for the pictures" >&2
    exit 1
}

mkdir -p "$out"
# Only our own earlier results go, so a renamed program leaves no stale picture behind.
rm -f "$out"/[0-9][0-9]-*.wav "$out"/[0-9][0-9]-*.png "$out"/index.md "$out"/input/phrase.*

list=$(mktemp)
trap 'rm -f "$list"' EXIT
"$demo" "$plugin" "$out" >"$list"

# Pictures: mixed to mono, on a logarithmic frequency axis from 20 Hz to 10 kHz, where every
# octave takes the same height, so the sub voices under the bass show as clearly as the up voices.
if [ -n "$small" ]; then
    rm -f "$small"/[0-9][0-9]-*.png "$small"/phrase.png
    "$python" "$(dirname "$0")/draw_pictures.py" --small "$small" <"$list"
else
    "$python" "$(dirname "$0")/draw_pictures.py" <"$list"
fi

count=$(ls "$out"/[0-9][0-9]-*.png | wc -l)
echo "demo: $count programs rendered into $out (see $out/index.md)"
