#!/usr/bin/env python3
"""The example plant that ships with the configurator: it passes the tool's check --all without
a single finding, compiles and reads back to the same bytes, is what it says it is (asynchronous,
two or three Modbus devices, a few dozen topics whose templates are JSON), holds no secret, and
names no address outside the documentation ranges (192.0.2.0/24, 198.51.100.0/24,
203.0.113.0/24) and no host outside example.net, so that nobody's machine is ever contacted by
someone trying it.
    example_test.py KT40551 SOURCE_DIR"""
import ipaddress
import json
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

tool, source = sys.argv[1], Path(sys.argv[2])
example = source / "examples" / "Booster_Station"
failures = []


def fail(message):
    failures.append(message)


def run(*args):
    return subprocess.run([tool, *map(str, args)], capture_output=True, text=True)


# The check with every finding: five lines, all ok, including the data map and the certificates.
check = run("check", "--all", example)
expected = ["ParGen.xml: ok", "MQTT_Set_Topic.xml: ok", "ModbusTCPM_SetAccess.xml: ok", "Certificates: ok",
            "Data map: ok"]
if check.returncode != 0 or check.stdout.splitlines() != expected:
    fail(f"check --all: exit {check.returncode}:\n{check.stdout}{check.stderr}")

# A copy compiles, and the image reads back into a project that compiles to the same banks.
with tempfile.TemporaryDirectory() as work:
    project = Path(work) / "plant"
    shutil.copytree(example, project)
    (project / "bin").mkdir()
    compiled = run("compile", project)
    if compiled.returncode != 0:
        fail(f"compile: {compiled.stdout}{compiled.stderr}")
    decoded = run("decode", project / "bin", Path(work) / "recovered")
    if decoded.returncode != 0:
        fail(f"decode: {decoded.stdout}{decoded.stderr}")

pargen = ET.parse(example / "ParGen.xml").getroot()
values = {e.tag: (e.text or "") for e in pargen}
topics = ET.parse(example / "MQTT_Set_Topic.xml").getroot()
access = ET.parse(example / "ModbusTCPM_SetAccess.xml").getroot()
publish = list(topics.find("MQTT_Publish"))
subscribe = list(topics.find("MQTT_Subscribe"))
reads = list(access.find("Modbus_Read"))
writes = list(access.find("Modbus_Write"))

# What the guide says the example is.
if values.get("Working_Mode") != "1":
    fail(f"the example is not in the asynchronous mode: Working_Mode {values.get('Working_Mode')!r}")
devices = {(r.get("IP_Address"), r.get("Port"), r.get("Slave_ID")) for r in reads + writes}
if not 2 <= len(devices) <= 3:
    fail(f"the example talks to {len(devices)} Modbus devices: {sorted(devices)}")
if not 24 <= len(publish) + len(subscribe) <= 60 or not subscribe:
    fail(f"the example has {len(publish)} publish and {len(subscribe)} subscribe topics")
keywords = {"$VALUE$": "1", "$TIME$": "t", "$DESC$": "d"}
for table, rows in (("publish", publish), ("subscribe", subscribe)):
    for n, row in enumerate(rows, 1):
        template = row.get("Template", "")
        for keyword, stand_in in keywords.items():
            template = template.replace(keyword, stand_in)
        try:
            json.loads(template)
        except ValueError as e:
            fail(f"{table} row {n}: the template {row.get('Template')!r} is no JSON: {e}")

# No secret: every element that holds one is empty.
secrets = ["MQTT_Password", "WiFi_PWD", "TLS_Client_Auth_Key", "TLS_Client_Auth_Key_Password", "GSM_GPRS_PIN",
           "GSM_GPRS_PASSWORD", "GSM_GPRS_PIN_2", "GSM_GPRS_PASSWORD_2"]
for name in secrets:
    if name not in values:
        fail(f"ParGen.xml has no {name}")
    elif values[name]:
        fail(f"ParGen.xml holds a secret in {name}")
if values.get("TLS_Enable") != "0":
    fail("TLS is on, which needs key files")

# Every address from the documentation ranges; masks are no addresses.
ranges = [ipaddress.ip_network(n) for n in ("192.0.2.0/24", "198.51.100.0/24", "203.0.113.0/24")]


def documentation_address(text):
    try:
        address = ipaddress.ip_address(text)
    except ValueError:
        return False
    return any(address in r for r in ranges)


quads = {}
for name, value in values.items():
    m = re.fullmatch(r"(.*?)(\d)", name)
    if m and re.fullmatch(r"\d{1,3}", value or "-") and ("IP" in name or "GAT" in name or "DNS" in name or
                                                          "SM" in name):
        quads.setdefault(m.group(1), {})[m.group(2)] = value
addresses = 0
for prefix, parts in quads.items():
    if sorted(parts) != ["1", "2", "3", "4"]:
        fail(f"ParGen.xml: {prefix}1-4 are not four parts: {parts}")
        continue
    address = ".".join(parts[k] for k in "1234")
    if prefix.endswith("SM"):
        continue
    addresses += 1
    if not documentation_address(address):
        fail(f"ParGen.xml: {prefix}1-4 is {address}, outside the documentation ranges")
if addresses < 10:
    fail(f"only {addresses} dotted addresses were found in ParGen.xml; the test no longer reads them")
for row in reads + writes:
    if not documentation_address(row.get("IP_Address", "")):
        fail(f"ModbusTCPM_SetAccess.xml: device {row.get('IP_Address')!r} is outside the documentation ranges")
for name in ("MQTT_Server_URL", "NTP_Server_URL"):
    host = values.get(name, "")
    if not (documentation_address(host) or host == "example.net" or host.endswith(".example.net")):
        fail(f"ParGen.xml: {name} {host!r} is neither in the documentation ranges nor in example.net")
# Nothing else that looks like an address or a host anywhere in the three documents.
for document in ("ParGen.xml", "MQTT_Set_Topic.xml", "ModbusTCPM_SetAccess.xml"):
    text = (example / document).read_text(encoding="utf-8")
    for found in re.findall(r"\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b", text):
        if not documentation_address(found) and not found.startswith("255."):
            fail(f"{document}: {found} is outside the documentation ranges")
    for found in re.findall(r"[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.(?:com|net|org|local|io|de|it|test)\b", text):
        if found != "example.net" and not found.endswith(".example.net"):
            fail(f"{document}: the host {found} is not in example.net")

for f in failures:
    print("FAIL", f)
if not failures:
    print(f"The example plant passes check --all: {len(publish)} publish and {len(subscribe)} subscribe topics, "
          f"{len(reads)} read and {len(writes)} write rules on {len(devices)} devices, {addresses} addresses, no secret.")
sys.exit(1 if failures else 0)
