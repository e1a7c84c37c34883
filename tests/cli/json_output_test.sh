#!/usr/bin/env bash
# Runs every command that takes --json over fixture projects (one that passes its check, one
# that fails it) and checks each output against doc/kt40551-output.schema.json: one document,
# the exit code as without --json, and none of the project's secrets anywhere in it. The peers
# of 'try' are ports on 127.0.0.1 that nothing listens on.
#   json_output_test.sh KT40551 SOURCE_DIR
set -euo pipefail
tool=$1
source_dir=$2
dir=$(mktemp -d)
# Debian's Python, which holds the modules the checks use (python3-jsonschema).
python=/usr/bin/python3
trap 'rm -rf "$dir"' EXIT

mqtt_secret='Zq7-mqtt-password-91'
key_secret='Zq7-key-pass-phrase-42'
closed_port=$("$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

good=$dir/good
cp -r "$source_dir/tests/data/image/full" "$good"
sed -i -e "s|<MQTT_Server_URL>[^<]*<|<MQTT_Server_URL>127.0.0.1<|" \
    -e "s|<MQTT_Server_Port>[^<]*<|<MQTT_Server_Port>$closed_port<|" \
    -e "s|<TLS_Enable>1<|<TLS_Enable>0<|" \
    -e "s|<MQTT_Password>[^<]*<|<MQTT_Password>$mqtt_secret<|" \
    -e "s|<TLS_Client_Auth_Key_Password>[^<]*<|<TLS_Client_Auth_Key_Password>$key_secret<|" \
    "$good/ParGen.xml"
sed -i -e "s|IP_Address=\"[^\"]*\"|IP_Address=\"127.0.0.1\"|g" -e "s|Port=\"502\"|Port=\"$closed_port\"|g" \
    "$good/ModbusTCPM_SetAccess.xml"
mkdir "$good/bin"
"$tool" compile "$good" >/dev/null
# One hand-off of the compiled banks to a device, as the update window records it.
{
    printf 'Date_Time,Device,Update_Option,Read_Back,Firmware_SHA256,Bank1_SHA256,Bank2_SHA256,Updater_Started\r\n'
    printf '2026-05-03T14:22:05+02:00,127.0.0.1,Configuration,Y,,%s,%s,Y\r\n' \
        "$(sha256sum <"$good/bin/bank1.bin" | cut -d' ' -f1)" "$(sha256sum <"$good/bin/bank2.bin" | cut -d' ' -f1)"
} >"$good/Update_Log.csv"

# The same project with a publish rule of a size no data type has and a read rule past the
# last Modbus address.
bad=$dir/bad
cp -r "$good" "$bad"
sed -i 's|Dimension="4"|Dimension="3"|' "$bad/MQTT_Set_Topic.xml"
sed -i 's|Address="0" NPoint="2"|Address="65535" NPoint="2"|' "$bad/ModbusTCPM_SetAccess.xml"

fails=0
outputs=()
run() { # run COMMAND EXPECTED_EXIT ARGUMENTS...: the output goes to a file the schema check reads
    local command=$1 expected=$2 code=0
    shift 2
    local out=$dir/out.${#outputs[@]}.json
    "$tool" "$@" >"$out" 2>"$dir/err" || code=$?
    if [ "$code" != "$expected" ]; then
        echo "FAIL kt40551 $*: exit $code, expected $expected; $(head -c 300 "$dir/err")"
        fails=$((fails + 1))
    fi
    outputs+=("$command=$out")
}
expectations=()
expect() { # expect FILE PYTHON_EXPRESSION: the expression holds of the document `d` in FILE
    expectations+=(--expect "$1" "$2")
}

run check 0 check --json "$good"
run check 1 check --all --json "$bad"
expect "$dir/out.1.json" '[(f["table"], f["row"], f["column"]) for f in d["findings"] if f["severity"] == "error"] == [("MQTT_Publish", 2, "Dimension"), ("Modbus_Read", 1, "NPoint")]'
expect "$dir/out.1.json" 'not d["passed"] and [s["status"] for s in d["sections"]][:3] == ["ok", "failed", "failed"]'
run check 1 check --json "$dir/none"
run map 0 map --json "$good" --svg "$dir/map.svg"
expect "$dir/out.3.json" 'd["picture"] and all(f["table"] and f["row"] for f in d["findings"])'
run diff 0 diff --json "$good" "$good/bin"
run diff 1 diff --json "$good" "$bad"
expect "$dir/out.5.json" '{(f["document"], f["table"], f["row"]) for f in d["findings"]} == {("MQTT_Set_Topic.xml", "MQTT_Publish", 2), ("ModbusTCPM_SetAccess.xml", "Modbus_Read", 1)}'
run diff 2 diff --json "$good" "$dir/none"
run history 0 history --json "$good"
run history 0 history "$good" --device 127.0.0.1 --json
expect "$dir/out.8.json" 'd["device"]["current"] and d["device"]["compile"] == "same" and not d["findings"]'
run history 1 history --json "$bad" --device 127.0.0.001
expect "$dir/out.9.json" 'd["device"]["compile"] in ("fails", "different") and not d["device"]["current"] and len(d["findings"]) == 1'
run "try mqtt" 1 try mqtt --json "$good"
expect "$dir/out.10.json" 'd["outcome"] == "refused" and d["findings"][0]["severity"] == "failure"'
run "try modbus" 1 try modbus "$good" --json
expect "$dir/out.11.json" '[r["row"] for r in d["rules"]] == [1] and not d["rules"][0]["ok"] and d["findings"][0]["row"] == 1'
run "try modbus" 1 try modbus --json "$bad"
expect "$dir/out.12.json" 'not d["rules"][0]["tried"]'
run "try modbus" 1 try modbus "$good" --every 0.1 --count 2 --json
expect "$dir/out.13.json" 'd["rounds"] == 2 and d["rules"][0]["reads"] == 2 and d["rules"][0]["errors"] == 2 and d["findings"][0]["row"] == 1'
# The watch of a broker that cannot be reached: the connection's failure and every publish row
# that was not live are findings, and the rows are there with their states.
run watch 1 watch --json "$good" --seconds 1
expect "$dir/out.14.json" 'd["failure"] and d["protocol"] is None and d["findings"][0]["table"] is None and [(f["table"], f["row"]) for f in d["findings"][1:]] == [("MQTT_Publish", r["row"]) for r in d["rows"] if r["counted"] and r["state"] in ("late", "silent", "not subscribed")] and d["failing"] == len(d["findings"]) - 1 and len(d["rows"]) == 2'
run watch 1 watch "$dir/none" --json
expect "$dir/out.15.json" '"does not exist" in d["error"] and not d["findings"]'
# A device added from its register list (previewed only), a list that cannot be read, and the
# arrangement of the arrays, which finds nothing to move in the good project.
printf 'Name,Address,Register type,Data type,Byte order,Unit,Writable\nlevel,40001,holding,float32,CDAB,m,yes\nalarm,10001,discrete input,bool,,,no\n' >"$dir/device.csv"
printf 'Name,Address,Data type\nlevel,40001,flaot\n' >"$dir/broken.csv"
run add-device 0 add-device "$good" --registers "$dir/device.csv" --ip 127.0.0.1 --dry-run --json
expect "$dir/out.16.json" 'd["requests"] == 2 and not d["written"] and [r["table"] for r in d["rows"]] == ["Modbus_Read", "Modbus_Read", "MQTT_Publish", "MQTT_Publish", "MQTT_Subscribe", "Modbus_Write"] and d["arrays"]["input"]["used"] == 5'
run add-device 1 add-device "$good" --registers "$dir/broken.csv" --ip 127.0.0.1 --json
expect "$dir/out.17.json" '[(f["row"], f["column"], f["severity"]) for f in d["findings"]] == [(2, "Data type", "error")]'
run arrange 0 arrange --json --dry-run "$good"
expect "$dir/out.18.json" 'd["moves"] == [] and not d["written"] and d["mode"] == 1'
# The report with a watch of that broker: the watch's failure is in its field and fails its line.
# (The file is pretty-printed; the check takes it on one line.)
if "$tool" report "$good" --out "$dir/report.json" --watch 1 >/dev/null 2>&1; then
    echo "FAIL report --watch passed against a broker that cannot be reached"
    fails=$((fails + 1))
fi
"$python" -c 'import json, sys; print(json.dumps(json.load(open(sys.argv[1]))))' "$dir/report.json" >"$dir/report.line.json"
outputs+=("report=$dir/report.line.json")
expect "$dir/report.line.json" 'd["watch"]["failure"] and d["watch"]["findings"] and [v["passed"] for v in d["verdicts"] if v["item"] == "Watch of the publish topics"] == [False]'

"$python" "$source_dir/tests/cli/check_json.py" "$source_dir/doc/kt40551-output.schema.json" \
    --secret "$mqtt_secret" --secret "$key_secret" "${expectations[@]}" "${outputs[@]}" || fails=$((fails + 1))

# Without --json the output is the lines it always was.
"$tool" check --all "$bad" >"$dir/lines" 2>&1 || true
if grep -q '^{' "$dir/lines"; then
    echo "FAIL check without --json printed JSON"
    fails=$((fails + 1))
fi
[ "$fails" = 0 ] && echo "Every --json output matches its documented shape."
exit "$fails"
