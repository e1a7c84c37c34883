#!/usr/bin/env bash
# The package step's check of its programs: a stripped program passes, one with its symbol table
# stops the package and is named.
#   strip_check_test.sh PROGRAM CHECK_SCRIPT
set -u
program=$1
check=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$program" "$dir/unstripped"
strip -o "$dir/stripped" "$program" || {
    echo "FAIL: strip could not make a stripped copy"
    exit 1
}
readelf=$(command -v readelf)
cmake -DCPACK_KT_READELF="$readelf" -DPROGRAMS="$dir/stripped" -P "$check" || {
    echo "FAIL: a stripped program was refused"
    exit 1
}
if out=$(cmake -DCPACK_KT_READELF="$readelf" -DPROGRAMS="$dir/stripped;$dir/unstripped" -P "$check" 2>&1); then
    echo "FAIL: an unstripped program passed"
    exit 1
fi
[[ $out == *"unstripped is not stripped"* ]] || {
    echo "FAIL: the unstripped program is not named: $out"
    exit 1
}
echo "passed"
