#!/usr/bin/env bash
# Holds the layers of the build: a file may include only from the folders its own folder stands
# on; operating-system headers (the print server's too) only in platform/; Qt only in the
# user-interface folders; FreeType and fontconfig only in text/ (and bench/); a header marked
# private to some folders only from files in them. Every stored class is listed in its library's
# registration function.
# Prints "file:line: why" for each breach and fails. Run from anywhere; an argument names another
# tree to check. One pass: a single git grep feeds every rule.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
git rev-parse --git-dir >/dev/null

# Files checked: tracked and untracked-but-not-ignored sources. Lines read: includes, stored-class
# definitions and the private-header marker, all in one grep.
# Only the standard library is needed: the system interpreter starts fastest (a version manager's
# shim costs more than the whole check).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" - <(git ls-files -z -co --exclude-standard -- '*.h' '*.cpp' '*.c') \
  <(git grep -z -n --untracked -E \
      -e '^[[:space:]]*#[[:space:]]*include' -e 'CALVORA_IMPLEMENT_SERIAL\(' -e '^//[[:space:]]*Private to ' \
      -- '*.h' '*.cpp' '*.c' || true) <<'PY'
import glob
import os
import re
import sys

# The folders each top folder may include from (itself always). A new folder needs its line here.
BELOW_CAD = "platform foundation geometry offset cad components tools"
ALLOWED = {
    "platform": "platform",
    "foundation": "platform foundation",
    "geometry": "platform foundation geometry offset",
    "offset": "platform foundation geometry offset",
    "cad": "platform foundation geometry offset cad",
    "components": "platform foundation geometry offset cad components",
    "tools": "platform foundation geometry offset cad components tools",
    # Toolpaths, calculations and output stand on the drawing, the components and the tools, and
    # on each other.
    "toolpaths": BELOW_CAD + " toolpaths calc output",
    "calc": BELOW_CAD + " toolpaths calc output",
    "output": BELOW_CAD + " toolpaths calc output",
    # Shapes are built from the components, without the drawing.
    "shapes": "platform foundation geometry offset components shapes",
    "testsupport": "platform foundation geometry offset cad components tools testsupport",
    "tests": "*",
    "bench": "*",
    "examples": "*",
    "fuzz": "*",
    # The converter of the engraving-font set is built on the text library's font writer.
    "scripts": "platform foundation geometry offset cad text",
    # Text stands on the drawing; the document and the forms link it.
    "text": "platform foundation geometry offset cad text",
    # The job document stands on every library below it; the views, the program and the forms
    # above reach it through interfaces, never the other way.
    "document": BELOW_CAD + " toolpaths calc output shapes text document",
    "view2d": BELOW_CAD + " toolpaths calc output shapes text document view2d",
}
ALLOWED = {top: set(rule.split()) if rule != "*" else None for top, rule in ALLOWED.items()}
# What the tests of a folder may use beyond the folder itself: V-bit carving is tested on real
# text blocks, which its library reaches only through an interface of the drawing.
TESTS_ALSO = {"calc": {"text"}}

OS_HEADER = re.compile(
    r"(unistd\.h|fcntl\.h|spawn\.h|sys/.*|dirent\.h|dlfcn\.h|execinfo\.h|pthread\.h|termios\.h|poll\.h|pwd\.h|grp\.h|cups/.*)")
QT_HEADER = re.compile(r"Q[A-Za-z]*(/.*)?")
# The platform's fonts are read in text/ alone (the text benchmarks measure against them too).
FONT_HEADER = re.compile(r"(ft2build\.h|freetype/.*|fontconfig/.*|FT_[A-Z0-9_]+_H)")
QUOTED = re.compile(r'\s*#\s*include\s*"(([^/"]+)/[^"]*)"')
ANGLED = re.compile(r"\s*#\s*include\s*<([^>]+)>")
SERIAL = re.compile(r"CALVORA_IMPLEMENT_SERIAL\(([A-Za-z0-9_]+)")
# "// Private to offset/ and geometry/SpanSupport/: why" - one or more folders, each ending in "/",
# joined by "and" or commas; the list ends at the first ":".
PRIVATE = re.compile(r"//\s*Private to\s+([^:]*):")

failed = False


def fail(where, why):
    global failed
    print(f"{where}: {why}")
    failed = True


def is_ui(path):
    # Folders whose files are user interface, the only ones that may include Qt.
    return "/ui/" in path or re.match(r"(app|view2d|view3d|forms)/", path) is not None


def under_tests(path):
    # A tests/ folder inside a subsystem folder (the top tests/ folder has its own rule).
    return path.find("/tests/") > 0


def read_z(name):
    with open(name, "rb") as stream:
        return [item.decode("utf-8", "surrogateescape") for item in stream.read().split(b"\0")]


files = [path for path in read_z(sys.argv[1]) if path and not path.startswith("build/") and os.path.isfile(path)]

# git grep -z -n gives "file\0line\0text" for each hit, one a line.
hits = []
with open(sys.argv[2], "rb") as stream:
    for entry in stream.read().split(b"\n"):
        parts = entry.split(b"\0", 2)
        if len(parts) == 3:
            hits.append(tuple(part.decode("utf-8", "surrogateescape") for part in parts))


def opening_comment_has(path, line):
    # The opening comment: after an optional "#pragma once" and blank lines, the "//" lines that
    # start the file. A marker further down does not count.
    with open(path, encoding="utf-8", errors="surrogateescape") as stream:
        for number, text in enumerate(stream, 1):
            stripped = text.strip()
            if number == line:
                return True
            if stripped.startswith("//") or stripped == "" or stripped == "#pragma once":
                continue
            return False
    return False


# Headers private to some folders, from their markers.
private = {}
for path, line, text in hits:
    if not path.endswith(".h"):
        continue
    match = PRIVATE.match(text)
    if not match or not opening_comment_has(path, int(line)):
        continue
    folders = [name.strip() for name in re.split(r",|\band\b", match.group(1)) if name.strip()]
    bad = [name for name in folders if not name.endswith("/")]
    if not folders or bad:
        fail(f"{path}:{line}", "private-header marker names " + (", ".join(bad) or "no folder") + ", not folders ending in /")
        continue
    private[path] = folders

for path in files:
    top = path.split("/", 1)[0] if "/" in path else "."
    if top not in ALLOWED:
        fail(f"{path}:1", f"folder {top}/ has no layer rule in scripts/check_layers.sh")
file_set = set(files)

registered = ""
for name in sorted(glob.glob("*/*Classes.cpp")):
    with open(name, encoding="utf-8", errors="surrogateescape") as stream:
        registered += stream.read()

for path, line, text in hits:
    # Every stored class of a library is in its registration function (<folder>/*Classes.cpp).
    serial = SERIAL.search(text) if path.endswith(".cpp") and not under_tests(path) else None
    if serial and f"CALVORA_CLASS({serial.group(1)})" not in registered:
        fail(f"{path}:{line}", f"stored class {serial.group(1)} is not in its library's registration function")
    top = path.split("/", 1)[0] if "/" in path else "."
    if path not in file_set or top not in ALLOWED:
        continue
    quoted = QUOTED.match(text)
    angled = ANGLED.match(text) if not quoted else None
    if quoted:
        header, to = quoted.group(1), quoted.group(2)
        rule = ALLOWED[top]
        if rule is not None:
            # Tests of a folder may use the shared test helpers too.
            if under_tests(path):
                rule = rule | {"testsupport"} | TESTS_ALSO.get(top, set())
            if to != top and to not in rule:
                fail(f"{path}:{line}", f"includes {to}/, which {top}/ does not stand on")
        folders = private.get(header)
        if folders and not any(path.startswith(folder) for folder in folders):
            fail(f"{path}:{line}", f"includes {header}, which is private to {' and '.join(folders)}")
    elif angled:
        header = angled.group(1)
        if OS_HEADER.fullmatch(header) and top != "platform":
            fail(f"{path}:{line}", f"operating-system header <{header}> outside platform/")
        if QT_HEADER.fullmatch(header) and not is_ui(path):
            fail(f"{path}:{line}", f"Qt header <{header}> outside the user-interface folders")
        if FONT_HEADER.fullmatch(header) and top not in ("text", "bench"):
            fail(f"{path}:{line}", f"font library header <{header}> outside text/")

if failed:
    print("check_layers: the layers do not hold")
    sys.exit(1)
print(f"check_layers: {len(files)} files hold the layers")
PY
