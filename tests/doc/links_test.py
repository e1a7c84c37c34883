#!/usr/bin/env python3
"""The README and the guide under doc/ hold together: every relative link between the pages and
to pictures and files resolves (a link to a heading finds that heading, as GitHub names its
anchors), every picture scripts/screenshots.sh takes is in doc/pictures and shown by a page, and
the README stays a front door: at most about 200 lines, with the two commands that set up and
start the configurator and run the tests on its first screen.
    links_test.py SOURCE_DIR"""
import re
import sys
from pathlib import Path

source = Path(sys.argv[1]).resolve()
pages = [source / "README.md"] + sorted((source / "doc").glob("*.md"))
failures = []

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")


def slug(heading):
    text = re.sub(r"[^\w\- ]", "", heading.strip().lower())
    return text.replace(" ", "-")


def anchors(page):
    found, seen = set(), {}
    in_code = False
    for line in page.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            in_code = not in_code
        m = None if in_code else re.match(r"#{1,6}\s+(.*)", line)
        if m:
            base = slug(m.group(1))
            n = seen.get(base, 0)
            seen[base] = n + 1
            found.add(base if n == 0 else f"{base}-{n}")
    return found


def links(page):
    in_code = False
    for number, line in enumerate(page.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("```"):
            in_code = not in_code
        # Indented blocks are terminal examples, not links.
        if in_code or line.startswith("    "):
            continue
        for target in LINK.findall(line):
            yield number, target


shown = set()
for page in pages:
    name = page.relative_to(source)
    for number, target in links(page):
        if re.match(r"[a-z]+:", target):
            continue  # an address outside the repository
        path, _, anchor = target.partition("#")
        resolved = (page.parent / path).resolve() if path else page
        if not resolved.exists():
            failures.append(f"{name}:{number}: {target}: {resolved.relative_to(source) if resolved.is_relative_to(source) else resolved} does not exist")
            continue
        if anchor and resolved.suffix == ".md" and anchor not in anchors(resolved):
            failures.append(f"{name}:{number}: {target}: {resolved.relative_to(source)} has no heading for #{anchor}")
        if resolved.suffix in (".png", ".svg"):
            shown.add(resolved)

# Every picture the script takes is there and shown; every picture there is shown somewhere.
script = (source / "scripts" / "screenshots.sh").read_text(encoding="utf-8")
taken = re.search(r"PICTURES=\(([^)]*)\)", script)
if not taken:
    failures.append("scripts/screenshots.sh: no PICTURES=(...) list")
else:
    for picture in taken.group(1).split():
        path = source / "doc" / "pictures" / f"{picture}.png"
        if not path.exists():
            failures.append(f"doc/pictures/{picture}.png, which scripts/screenshots.sh takes, is missing")
for picture in sorted((source / "doc" / "pictures").iterdir()):
    if picture.resolve() not in shown:
        failures.append(f"doc/pictures/{picture.name} is shown by no page")

readme = (source / "README.md").read_text(encoding="utf-8").splitlines()
if len(readme) > 200:
    failures.append(f"README.md has {len(readme)} lines; the front door stays at about 200 at most (the guide is doc/)")
for command in ("scripts/run.sh", "scripts/test.sh"):
    if not any(line.strip().startswith(command) for line in readme[:40]):
        failures.append(f"README.md: {command} is not among its first 40 lines")

for f in failures:
    print("FAIL", f)
if not failures:
    print(f"{len(pages)} pages: every relative link resolves; the README has {len(readme)} lines")
sys.exit(1 if failures else 0)
