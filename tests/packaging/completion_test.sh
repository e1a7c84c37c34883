#!/usr/bin/env bash
# The bash completion of kt40551 offers the commands the tool's help lists, and for each
# argument what its place in the command's usage asks for.
#   completion_test.sh KT40551 COMPLETION_FILE
tool=$(realpath "$1")
completion=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
PATH="$(dirname "$tool"):$PATH"
# shellcheck source=/dev/null
source "$completion"
cd "$dir" || exit 1
mkdir Plant4 Plant5
touch topics.csv

completions() { # WORD...: what the completion offers for the last word, sorted, one line
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _kt40551 kt40551 "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

fails=0
cases=0
expect() { # EXPECTED WORD...
    local expected=$1 got
    shift
    got=$(completions "$@")
    cases=$((cases + 1))
    if [ "$got" != "$expected" ]; then
        echo "FAIL: '$*'<TAB>: expected '$expected', got '$got'"
        fails=$((fails + 1))
    fi
}

commands=$( (kt40551 help | sed -n 's/^  kt40551 \([^ ]*\).*/\1/p'; echo --help) | sort -u | paste -sd' ')
[ -n "$commands" ] || {
    echo "FAIL: kt40551 help lists no commands"
    exit 1
}
expect "$commands" kt40551 ""
expect "--help --version" kt40551 --
expect "compile" kt40551 co
expect "--force --help" kt40551 compile --
expect "Plant4 Plant5" kt40551 compile P
expect "Plant4 Plant5" kt40551 compile --force ""
expect "" kt40551 compile Plant4 ""
expect "--all --help --json" kt40551 check -
# Where a project folder goes, only folders.
expect "Plant4 Plant5" kt40551 diff ""
expect "Plant4 Plant5" kt40551 diff Plant4 ""
expect "Plant4 Plant5" kt40551 map ""
expect "publish read subscribe write" kt40551 export Plant4 ""
expect "subscribe" kt40551 import Plant4 s
expect "topics.csv" kt40551 export Plant4 publish t
expect "" kt40551 export Plant4 publish topics.csv ""
expect "--all" kt40551 import Plant4 --a
expect "topics.csv" kt40551 export Plant4 --all t
expect "Plant4 Plant5 topics.csv" kt40551 map Plant4 --svg ""
# The watch and the test value: a needed option is offered like the others, and a value is no folder.
expect "--help --json --log --seconds" kt40551 watch Plant4 -
expect "topics.csv" kt40551 watch Plant4 --log t
expect "--help --retain --row --yes" kt40551 send Plant4 -
expect "" kt40551 send Plant4 --row ""
expect "--count --every --help --json --rule" kt40551 try modbus Plant4 -
expect "Plant4 Plant5 topics.csv" kt40551 texts --language ""
expect "--language" kt40551 texts --l
# Each form of 'try' offers its own options only.
expect "modbus mqtt" kt40551 try ""
expect "modbus mqtt" kt40551 try m
expect "Plant4 Plant5" kt40551 try mqtt P
expect "--help --json --listen" kt40551 try mqtt Plant4 --
expect "--count --every --help --json --rule" kt40551 try modbus Plant4 --
expect "--help --json --listen" kt40551 try mqtt --
expect "--device --help --modbus --out --watch" kt40551 report Plant4 --
expect "Plant4 Plant5" kt40551 report ""
expect "Plant4 Plant5 topics.csv" kt40551 report Plant4 --out ""
expect "" kt40551 try mqtt Plant4 --listen ""
expect "" kt40551 try smtp ""
# The register list of a device and the choices of its options.
expect "--addresses --dry-run --gap --help --ip --json --no-on-change --poll --port --prefix --read-only --registers --sheet --slave --template --timer" kt40551 add-device Plant4 -
expect "topics.csv" kt40551 add-device Plant4 --registers t
expect "" kt40551 add-device Plant4 --ip ""
expect "json value" kt40551 add-device Plant4 --template ""
expect "0 1 auto" kt40551 add-device Plant4 --addresses ""
expect "Plant4 Plant5" kt40551 add-device ""
expect "--dry-run --help --json" kt40551 arrange Plant4 -
expect "Plant4 Plant5" kt40551 arrange ""

expect "Plant4 Plant5" kt40551 decode P
expect "Plant4 Plant5" kt40551 decode Plant4 P
expect "Plant4 Plant5" kt40551 diff Plant4 P
expect "export" kt40551 help ex
expect "" kt40551 --version ""
expect "" kt40551 frobnicate ""

if [ "$fails" -ne 0 ]; then
    echo "$fails of $cases failed"
    exit 1
fi
echo "$cases passed"
