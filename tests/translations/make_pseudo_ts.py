#!/usr/bin/env python3
"""Writes the pseudo-language of the tests: every message of a .ts source translated as its
source text between the markers "⟦" and "⟧" (each plural form too), so that a window shown in
it tells at a glance which of its texts went through Qt's translation.
    make_pseudo_ts.py English.ts Pseudo.ts"""
import sys
import xml.etree.ElementTree as ET

tree = ET.parse(sys.argv[1])
root = tree.getroot()
root.set("language", "en")
for message in root.iter("message"):
    source = message.findtext("source", "")
    translation = message.find("translation")
    if translation is None:
        translation = ET.SubElement(message, "translation")
    translation.attrib.pop("type", None)
    wrapped = f"\u27e6{source}\u27e7"
    if message.get("numerus") == "yes":
        for form in list(translation):
            translation.remove(form)
        translation.text = None
        for _ in range(2):
            ET.SubElement(translation, "numerusform").text = wrapped
    else:
        translation.text = wrapped
tree.write(sys.argv[2], encoding="utf-8", xml_declaration=True)
