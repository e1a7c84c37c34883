#!/usr/bin/env bash
# Under a 400 MB address-space limit, documents that cannot fit in memory are reported as
# failures of the command, never as an abort, and the bank files stay as they were.
#   memory_limit_test.sh KT40551
set -euo pipefail
tool=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/bin"
printf old1 >"$dir/bin/bank1.bin"
printf old2 >"$dir/bin/bank2.bin"

fails=0
expect_failure() { # expect_failure NAME MESSAGE_PART COMMAND...
    local name=$1 part=$2 code=0
    shift 2
    (ulimit -v 400000 && "$@") >"$dir/out" 2>"$dir/err" || code=$?
    if [ "$code" -ne 1 ] || ! grep -qF -- "$part" "$dir/err"; then
        echo "FAIL $name: exit $code, error output: $(head -c 400 "$dir/err")"
        fails=$((fails + 1))
    fi
    if [ "$(cat "$dir/bin/bank1.bin")$(cat "$dir/bin/bank2.bin")" != old1old2 ]; then
        echo "FAIL $name: the bank files changed"
        fails=$((fails + 1))
    fi
}

# A topic table of 684780 rows just under its size limit: read, but far too large to compile.
row='<row Topic="t" Retained="N" QoS="0" Mnemonic=""/>'
{
    printf '<MQTT_Set_Topic><MQTT_Publish>'
    awk -v n=684780 -v r="$row" 'BEGIN { for (i = 0; i < n; i++) printf "%s", r }'
    printf '</MQTT_Publish><MQTT_Subscribe/></MQTT_Set_Topic>'
} >"$dir/MQTT_Set_Topic.xml"
expect_failure "rows under a low limit" "kt40551 compile: there is not enough memory" bash -c 'ulimit -v 150000 && exec "$0" "$@"' "$tool" compile --force "$dir"
expect_failure "rows that do not fit the block" "bank 2 has room for" "$tool" compile --force "$dir"
rm "$dir/MQTT_Set_Topic.xml"

# A 100 MB document: refused before it is read.
head -c 104857600 /dev/zero | tr '\0' ' ' >"$dir/ModbusTCPM_SetAccess.xml"
expect_failure "100 MB document" "far more than a valid one can be" "$tool" compile --force "$dir"

if [ "$fails" -ne 0 ]; then
    echo "$fails failed"
    exit 1
fi
echo "3 passed, 0 failed"
