#!/usr/bin/env python3
"""Checks the --json output of kt40551: each FILE holds exactly one JSON document that the schema
accepts, whose "command" is the one expected, and no secret appears in any of them.

usage: check_json.py SCHEMA [--secret TEXT]... [--expect FILE EXPRESSION]... COMMAND=FILE...

An expectation is a Python expression that must hold of the document `d` in FILE.
"""
import json
import sys

import jsonschema


def main(argv):
    schema_file, rest = argv[0], argv[1:]
    secrets, outputs, expectations = [], [], []
    while rest:
        if rest[0] == "--secret":
            secrets.append(rest[1])
            rest = rest[2:]
        elif rest[0] == "--expect":
            expectations.append((rest[1], rest[2]))
            rest = rest[3:]
        else:
            outputs.append(rest[0].split("=", 1))
            rest = rest[1:]
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    failed = False
    for command, name in outputs:
        with open(name, encoding="utf-8") as f:
            text = f.read()
        problems = []
        if not text.endswith("\n") or text.count("\n") != 1:
            problems.append("not one document on one line")
        try:
            doc = json.loads(text)
        except json.JSONDecodeError as e:
            problems.append(f"not JSON: {e}")
            doc = None
        if doc is not None:
            problems += [f"{'/'.join(map(str, e.absolute_path))}: {e.message}" for e in validator.iter_errors(doc)]
            if doc.get("command") != command:
                problems.append(f"command is {doc.get('command')!r}, expected {command!r}")
        problems += [f"holds the secret {s!r}" for s in secrets if s in text]
        for file, expression in expectations:
            if file == name and doc is not None and not eval(expression, {}, {"d": doc}):
                problems.append(f"expected {expression} of {text[:600]}")
        for p in problems:
            print(f"{name}: {p}", file=sys.stderr)
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
