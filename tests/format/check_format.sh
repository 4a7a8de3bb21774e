#!/bin/sh
# Every tracked C and C++ source follows .clang-format as clang-format 14 applies it.
#   check_format.sh SOURCE_DIR CLANG_FORMAT
# The tracked files are git's list: outside a git checkout (a source archive) the check says so
# in one line and is skipped (exit 77).
set -eu
src=$1
clang_format=$2

if [ ! -e "$src/.git" ]; then
    echo "source format: skipped, $src is not a git checkout"
    exit 77
fi
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "source format: $clang_format not found (tools/install-deps.sh test installs it)" >&2
    exit 1
fi
cd "$src"
files=$(git ls-files -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
# A tracked file deleted in the working tree is not there to check. Our paths hold no spaces.
present=""
for file in $files; do
    [ -f "$file" ] && present="$present $file"
done
# shellcheck disable=SC2086 # one word per file
if ! "$clang_format" --dry-run --Werror $present; then
    echo "source format: the lines above differ from .clang-format ($clang_format -i FILE)" >&2
    exit 1
fi
echo "source format: $(echo $present | wc -w) files follow .clang-format"
