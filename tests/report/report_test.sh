#!/usr/bin/env bash
# The acceptance report of the largest project the table windows allow (1024 publish and 1024
# subscribe topics, 512 read and 512 write rules, made through 'kt40551 import'), with texts
# that HTML must escape and secrets that must never appear: the HTML is valid for a conforming
# parser, runs no script and refers to nothing outside; the JSON matches the documented shape.
#   report_test.sh KT40551 SOURCE_DIR
set -euo pipefail
tool=$1
source_dir=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# Debian's Python, which holds the modules the checks use (python3-html5lib, python3-jsonschema).
python=/usr/bin/python3

mqtt_secret='Zq7-mqtt-password-91'
key_secret='Zq7-key-pass-phrase-42'
p=$dir/Plant
cp -r "$source_dir/tests/data/image/full" "$p"
sed -i -e "s|<MQTT_Password>[^<]*<|<MQTT_Password>$mqtt_secret<|" \
    -e "s|<TLS_Client_Auth_Key_Password>[^<]*<|<TLS_Client_Auth_Key_Password>$key_secret<|" "$p/ParGen.xml"
# A mnemonic a page must show as text, never run.
nasty='<script>alert("x")</script> & <b>'
awk -v nasty="$nasty" 'BEGIN {
    print "Topic,Retained,QoS,DataType,Dimension,Position,IPAddress,FormatHex,InputTemplate,Template,OnChange,OnCMD,OnTimer,Time,Mnemonic" > "'"$dir"'/publish.csv"
    print "Topic,Retained,QoS,DataType,Dimension,Position,IPAddress,Port,EthType,InputTemplate,FormatHex,Template,Mnemonic" > "'"$dir"'/subscribe.csv"
    print "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,Position,Bit,Swap,SwapWord,Index_Topic,Mnemonic" > "'"$dir"'/read.csv"
    print "Enable,IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,OnChange,OnCMD,MaxError,Position,Bit,Swap,SwapWord,Mnemonic" > "'"$dir"'/write.csv"
    gsub(/"/, "\"\"", nasty)
    for (r = 1; r <= 1024; r++) {
        printf "plant/line%d/value%d,N,1,Int,2,%d,,N,,$VALUE$,Y,N,Y,1000,Value %d\n", r % 16, r, (r * 2) % 1400, r > "'"$dir"'/publish.csv"
        printf "plant/cmd/%d,,0,Float,4,%d,,,,,N,$VALUE$,Command %d\n", r, (r * 4) % 1400, r > "'"$dir"'/subscribe.csv"
    }
    for (r = 1; r <= 512; r++) {
        printf "Y,192.168.1.%d,502,%d,Holding Register,%d,2,1000,3,%d,0,N,N,-1,\"%s %d\"\n", r % 250 + 1, r % 247 + 1, r * 10, r * 2, nasty, r > "'"$dir"'/read.csv"
        printf "Y,192.168.2.%d,502,%d,Holding Register,%d,1,0,Y,N,0,%d,0,N,N,Write %d\n", r % 250 + 1, r % 247 + 1, r * 10, r * 2, r > "'"$dir"'/write.csv"
    }
}'
for table in publish subscribe read write; do
    "$tool" import "$p" "$table" "$dir/$table.csv" >/dev/null 2>"$dir/err" || { head -5 "$dir/err"; exit 1; }
done
mkdir "$p/bin"
"$tool" compile "$p" >/dev/null

fails=0
"$tool" report "$p" --out "$dir/report.html" >/dev/null || { echo "FAIL report --out report.html"; fails=$((fails + 1)); }
code=0
"$tool" report "$p" --out "$dir/report.json" --device 10.0.0.1 >/dev/null || code=$?
# Nothing was handed over to that device: the report is written and says so, with exit 1.
[ "$code" = 1 ] || { echo "FAIL report --device: exit $code, expected 1"; fails=$((fails + 1)); }

"$python" - "$dir/report.html" "$dir/report.json" "$source_dir/doc/kt40551-output.schema.json" \
    "$mqtt_secret" "$key_secret" <<'PY' || fails=$((fails + 1))
import json, re, sys
import html5lib, jsonschema

html_file, json_file, schema_file, *secrets = sys.argv[1:]
problems = []
page = open(html_file, encoding="utf-8").read()
try:
    tree = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(page)
except html5lib.html5parser.ParseError as e:
    problems.append(f"not valid HTML: {e}")
    tree = None
for pattern in [r"<script", r"https?:", r"@import", r"<link", r"\ssrc\s*=", r"url\(", r"<iframe", r"<object"]:
    if re.search(pattern, page, re.I):
        problems.append(f"the page holds {pattern}")
report = open(json_file, encoding="utf-8").read()
for s in secrets:
    for name, text in (("page", page), ("JSON", report)):
        if s in text:
            problems.append(f"the {name} holds the secret {s!r}")
if tree is not None:
    text = "".join(tree.itertext())
    if '<script>alert("x")</script> & <b> 1' not in text:
        problems.append("the mnemonic is not shown as its text")
    sections = tree.findall(".//section")
    if len(sections) < 5:
        problems.append(f"{len(sections)} sections")
    if tree.find(".//{http://www.w3.org/2000/svg}svg") is None:
        problems.append("no picture of the data map")
    for words in ["Acceptance report: Plant", "bank1.bin", "gives the same bytes", "Engineer", "Customer",
                  "Signature", "5. MQTT", "Password", "Every item passed."]:
        if words not in text:
            problems.append(f"the page does not say {words!r}")
    rows = tree.findall(".//tbody/tr")
    if len(rows) < 1024 + 1024 + 512 + 512:
        problems.append(f"only {len(rows)} table rows")
doc = json.loads(report)
problems += [f"JSON {'/'.join(map(str, e.absolute_path))}: {e.message}"
             for e in jsonschema.Draft202012Validator(json.load(open(schema_file))).iter_errors(doc)]
if doc.get("command") != "report" or doc.get("passed") or doc["device"]["current"]:
    problems.append("the JSON report does not say that the device was not given the project")
mqtt = [c for c in doc["categories"] if c["caption"] == "5. MQTT"][0]
if {"caption": "Password", "element": "MQTT_Password", "value": "set", "secret": True} not in mqtt["parameters"]:
    problems.append("the password is not shown as set")
for p in problems:
    print("FAIL", p)
sys.exit(1 if problems else 0)
PY
[ "$fails" = 0 ] && echo "The report is valid, self-contained HTML and JSON of the documented shape."
exit "$fails"
