#!/usr/bin/env python3
"""A stand-in for a running gateway, for scripts/screenshots.sh: it connects to an MQTT broker
on this machine (loopback only) and publishes the project's publish topics with their templates
filled in, each at the interval the project gives it (once a second where it gives none) and
retained where the project says so, until it is stopped. Topics sent only on a change or a
command are sent once at the start; the rows named with --skip are never sent, so that the watch
shows a topic that stays silent.
    stand_in_gateway.py PORT PROJECT_DIR [--skip ROW]...   (MQTT 3.1.1, QoS 0, no TLS)"""
import math
import socket
import sys
import time
import xml.etree.ElementTree as ET
from datetime import datetime, timezone
from pathlib import Path


def text(value):
    data = value.encode("utf-8")
    return len(data).to_bytes(2, "big") + data


def packet(kind, body):
    length = bytearray()
    n = len(body)
    while True:
        byte, n = n % 128, n // 128
        length.append(byte | (0x80 if n else 0))
        if not n:
            return bytes([kind]) + bytes(length) + body


def main():
    port, project = int(sys.argv[1]), Path(sys.argv[2])
    skip = {int(sys.argv[i + 1]) for i, a in enumerate(sys.argv) if a == "--skip"}
    root = ET.parse(project / "MQTT_Set_Topic.xml").getroot()
    rows = []
    for number, row in enumerate(root.find("MQTT_Publish"), 1):
        if number in skip:
            continue
        if row.get("OnTimer") == "Y" and row.get("Time", "").strip().isdigit():
            interval = int(row.get("Time")) / 1000
        elif row.get("OnChange") == "Y" or row.get("OnCMD") == "Y":
            interval = None  # sent once, as a first change
        else:
            interval = 1.0
        rows.append((number, row.get("Topic"), row.get("Template") or "$VALUE$", row.get("Mnemonic", ""),
                     row.get("DataType", "Int"), interval, row.get("Retained") == "Y"))

    # Loopback only: the broker of the screenshots runs on this machine.
    connection = socket.create_connection(("127.0.0.1", port), timeout=5)
    connect = text("MQTT") + bytes([4, 0x02]) + (120).to_bytes(2, "big") + text("stand-in-gateway")
    connection.sendall(packet(0x10, connect))
    if connection.recv(4)[:2] != b"\x20\x02":
        sys.exit("stand_in_gateway: the broker did not accept the connection")

    start = time.monotonic()
    due = {row[0]: start for row in rows}
    while True:
        now = time.monotonic()
        for number, topic, template, mnemonic, data_type, interval, retained in rows:
            if due[number] is None or now < due[number]:
                continue
            seconds = now - start
            value = 100 * number + 10 * math.sin(seconds / 7 + number)
            shown = f"{value:.2f}" if data_type.upper() == "FLOAT" else str(int(value))
            payload = (template.replace("$VALUE$", shown).replace("$DESC$", mnemonic)
                       .replace("$TIME$", datetime.now(timezone.utc).isoformat(timespec="seconds")))
            # As the gateway does, a retained topic is kept by the broker for later subscribers.
            connection.sendall(packet(0x31 if retained else 0x30, text(topic) + payload.encode("utf-8")))
            due[number] = now + interval if interval else None
        time.sleep(0.05)


if __name__ == "__main__":
    main()
