#!/usr/bin/env bash
# The translation source in the repository holds exactly the texts the code marks for
# translation: lupdate over src/ into a copy of each .ts file changes nothing.
#   ts_current_test.sh LUPDATE SOURCE_DIR LUPDATE_OPTIONS...
set -euo pipefail
lupdate=$1
source_dir=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fails=0
for ts in "$source_dir"/translations/*.ts; do
    cp "$ts" "$dir/"
    "$lupdate" "$@" "$source_dir/src" -ts "$dir/$(basename "$ts")"
    if ! diff -u "$ts" "$dir/$(basename "$ts")" >"$dir/diff"; then
        echo "FAIL translations/$(basename "$ts") is not what lupdate reads from the code now:"
        head -n 40 "$dir/diff"
        echo "Run: cmake --build build --target update_translations"
        fails=$((fails + 1))
    fi
done
[ "$fails" = 0 ] && echo "Every .ts file holds the texts the code marks for translation."
exit "$fails"
