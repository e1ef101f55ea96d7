#!/usr/bin/env bash
# Holds the layers of the build: a file may include only from the folders its own folder stands
# on; operating-system headers (the print server's too) only in platform/; Qt only in folders
# named qt/ and in program/, GL and EGL only in view3d/gl/ and view3d/qt/, and a header of a qt/
# folder only from another qt/ folder or program/; a header of a forms/ folder (form logic) only
# from the forms, the shell and the windows above them, never from the engine; FreeType and
# fontconfig only in text/, Lua and luabind only in scripting/, pstoedit and dxflib only in
# import/, libnest2d only in view2d/nest/ (and each also in bench/, which measures against them); a
# header marked private to some folders only from files in them. Every stored class is listed in its library's registration
# function, and every seam a library declares (Install...( in a header) in the table of seams, app/ShellSeamTable.cpp.
# A settings key is spelled once: no key is a literal in both a ProfileSet... and a ProfileGet... call
# (a form walks its rows with foundation/settings/utSettingsWalk.h instead).
# Prints "file:line: why" for each breach and fails. Run from anywhere; an argument names another
# tree to check. One pass: a single git grep feeds every rule.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
git rev-parse --git-dir >/dev/null

# Files checked: tracked and untracked-but-not-ignored sources. Lines read: includes, stored-class
# definitions, the private-header marker and seam declarations, all in one grep.
# Only the standard library is needed: the system interpreter starts fastest (a version manager's
# shim costs more than the whole check).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" - <(git ls-files -z -co --exclude-standard -- '*.h' '*.cpp' '*.c') \
  <(git grep -z -n --untracked -E \
      -e '^[[:space:]]*#[[:space:]]*include' -e 'CALVORA_IMPLEMENT_SERIAL\(' -e '^//[[:space:]]*Private to ' \
      -e 'Install[A-Z][A-Za-z0-9]*\(' -e 'Profile(Set|Get)[A-Za-z]+[[:space:]]*\(' \
      -- '*.h' '*.cpp' '*.c' || true) <<'PY'
import glob
import os
import re
import sys

# The folders each top folder may include from (itself always). A new folder needs its line here.
BELOW_CAD = "platform foundation geometry offset cad components tools"
BELOW_DOCUMENT = BELOW_CAD + " toolpaths calc output shapes text document"
# What the forms stand on: the shell, the views, the importers and scripting.
BELOW_UI = BELOW_DOCUMENT + " app view2d view3d import scripting"
ALLOWED = {
    "platform": "platform",
    "foundation": "platform foundation",
    "geometry": "platform foundation geometry offset",
    "offset": "platform foundation geometry offset",
    "cad": "platform foundation geometry offset cad",
    "components": "platform foundation geometry offset cad components",
    "tools": "platform foundation geometry offset cad components tools",
    # The toolpath model stands on the drawing, the components and the tools; the calculations
    # on the model; the output (post processors, saving, simulation) on both.
    "toolpaths": BELOW_CAD + " toolpaths",
    "calc": BELOW_CAD + " toolpaths calc",
    "output": BELOW_CAD + " toolpaths calc output",
    "shapes": "platform foundation geometry offset components shapes",
    "testsupport": "platform foundation geometry offset cad components tools testsupport",
    # The headless shell of the tests fills the shell's seams, so it stands on the shell.
    "testsupport/shell": BELOW_DOCUMENT + " app testsupport testsupport/shell",
    # What the widget tests share (their main, golden images) stands on the plain test helpers;
    # tests under a qt/ folder reach it (TESTS_UNDER_QT).
    "testsupport/qt": "platform foundation geometry offset cad components tools testsupport testsupport/qt",
    "tests": "*",
    "bench": "*",
    "examples": "*",
    "fuzz": "*",
    # The converter of the engraving-font set is built on the text library's font writer, the
    # starter tool database on the tools library's writer.
    "scripts": "platform foundation geometry offset cad components tools text",
    # Text stands on the drawing; the document and the forms link it.
    "text": "platform foundation geometry offset cad text",
    # The job document stands on every library below it; the views, the program and the forms
    # above reach it through interfaces, never the other way.
    "document": BELOW_DOCUMENT,
    "view2d": BELOW_DOCUMENT + " app view2d",
    # The user interface: the shell (subsystem 13) stands on the document; the views on the
    # shell; imports and scripting on the shell; the forms, a layer each by their second folder
    # (common, toolpath, drawing, modelling, in that order), on everything before them; the program on all.
    # A folder under forms/ without a line of its own has no rule.
    "app": BELOW_DOCUMENT + " app",
    # The 3D view's plain classes stand on the document; its GL renderer and its window above the
    # shell.
    "view3d": BELOW_DOCUMENT + " view3d",
    "view3d/gl": BELOW_DOCUMENT + " app view3d view3d/gl",
    "view3d/qt": BELOW_DOCUMENT + " app view3d view3d/gl view3d/qt",
    "import": BELOW_DOCUMENT + " app import",
    "scripting": BELOW_DOCUMENT + " app scripting",
    "forms/common": BELOW_UI + " forms/common",
    "forms/toolpath": BELOW_UI + " forms/toolpath",
    "forms/drawing": BELOW_UI + " forms/common forms/toolpath forms/drawing",
    "forms/modelling": BELOW_UI + " forms/common forms/toolpath forms/drawing forms/modelling",
    "program": "*",
}
ALLOWED = {top: set(rule.split()) if rule != "*" else None for top, rule in ALLOWED.items()}
# Folders with a rule of their own inside a top folder.
NESTED = [folder for folder in ALLOWED if "/" in folder]
# What the tests of a folder may use beyond the folder itself: V-bit carving is tested on real
# text blocks, which its library reaches only through an interface of the drawing, and drill banks
# are simulated through the output; the shell's tests run on the headless shell of the tests.
TESTS_ALSO = {"app": {"testsupport/shell"}, "calc": {"text", "output"}}
# Tests under a qt/ folder also use what the widget tests share.
TESTS_UNDER_QT = {"testsupport/qt"}

OS_HEADER = re.compile(
    r"(unistd\.h|fcntl\.h|spawn\.h|sys/.*|dirent\.h|dlfcn\.h|execinfo\.h|pthread\.h|termios\.h|poll\.h|pwd\.h|grp\.h|cups/.*)")
QT_HEADER = re.compile(r"Q[A-Za-z]*(/.*)?")
GL_HEADER = re.compile(r"(GL|EGL|GLES[0-9]*|KHR)/.*")
# The platform's fonts are read in text/ alone (the text benchmarks measure against them too).
FONT_HEADER = re.compile(r"(ft2build\.h|freetype/.*|fontconfig/.*|FT_[A-Z0-9_]+_H)")
# Libraries kept to the one folder that wraps them, by the header's name however it is included:
# the scripting language and its bindings, the PostScript converter and the DXF reader (the
# benchmarks measure the wrappers against the bare libraries, so they may include them too).
LIBRARY_HEADERS = [
    (re.compile(r"(lua\.h|lualib\.h|lauxlib\.h|luaconf\.h|lua\.hpp|lua5\.[0-9]+/.*|luajit[^/]*/.*|luabind/.*)"),
     "scripting", "Lua header"),
    (re.compile(r"(pstoedit/.*|pstoedit\.h|pstoeditoptions\.h|drvbase\.h|dxflib/.*|dl_[a-z_]+\.h)"),
     "import", "pstoedit or dxflib header"),
    # The nesting library, whose headers compile only as C++17.
    (re.compile(r"libnest2d/.*"), "view2d/nest", "libnest2d header"),
]
ANY_INCLUDE = re.compile(r'\s*#\s*include\s*[<"]([^>"]+)[>"]')
QUOTED = re.compile(r'\s*#\s*include\s*"(([^/"]+)/[^"]*)"')
ANGLED = re.compile(r"\s*#\s*include\s*<([^>]+)>")
SERIAL = re.compile(r"CALVORA_IMPLEMENT_SERIAL\(([A-Za-z0-9_]+)")
# "// Private to offset/ and geometry/SpanSupport/: why" - one or more folders, each ending in "/",
# joined by "and" or commas; the list ends at the first ":".
PRIVATE = re.compile(r"//\s*Private to\s+([^:]*):")
# A declaration of a seam's function: a return type, then the name (a call has none before it).
INSTALL = re.compile(r"^\s*(?!return\b)(?:static\s+|inline\s+)*[A-Za-z_][\w:<>,]*[\s*&]+(Install[A-Z]\w*)\s*\(")
# The table every seam is listed in, and what is named Install without being a seam.
SEAM_TABLE = "app/ShellSeamTable.cpp"
NOT_SEAMS = {
    # The crash handler keeps its documented name; it sets the process's signal handlers up once.
    "InstallCrashHandler",
    # The face itself: it fills the seams.
    "InstallShellServices",
}

failed = False


def fail(where, why):
    global failed
    print(f"{where}: {why}")
    failed = True


def in_folder(path, name):
    # The path has a folder of that name at any depth ("qt" holds for app/qt/ and forms/drawing/qt/).
    return f"/{name}/" in f"/{path}"


def may_use_qt(path):
    return in_folder(path, "qt") or path.startswith("program/")


def may_use_gl(path):
    return path.startswith("view3d/gl/") or path.startswith("view3d/qt/")


def may_use_forms(path):
    # Form logic is reached from other forms, from the toolkit's windows and from the shell that
    # opens them (the tests' headless shell too); the engine below reaches a form only through the
    # factories the shell installs.
    return (in_folder(path, "forms") or may_use_qt(path) or path.startswith("testsupport/shell/")
            or path.split("/", 1)[0] in ("app", "tests", "bench", "examples", "fuzz"))


def rule_folder(path):
    # The folder whose layer rule holds for the path: a nested one of NESTED, else its top folder.
    for folder in NESTED:
        if path.startswith(folder + "/"):
            return folder
    return path.split("/", 1)[0] if "/" in path else "."


def covers(folder, path):
    # A folder named by a private-header marker holds the files under it, but not its forms/ and
    # qt/ folders, which are libraries of their own above it, unless the marker names them.
    if not path.startswith(folder):
        return False
    rest = path[len(folder):]
    return not any(in_folder(rest, name) for name in ("forms", "qt"))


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
    top = rule_folder(path)
    if top not in ALLOWED:
        fail(f"{path}:1", f"folder {top}/ has no layer rule in scripts/check_layers.sh")
file_set = set(files)

# The table of seams; the folders whose headers declare no seam of the program (test fakes and
# programs of their own).
seam_table = ""
if os.path.isfile(SEAM_TABLE):
    with open(SEAM_TABLE, encoding="utf-8", errors="surrogateescape") as stream:
        seam_table = stream.read()
SEAMLESS = {"testsupport", "tests", "bench", "examples", "fuzz", "scripts"}

registered = ""
for name in sorted(glob.glob("*/*Classes.cpp")):
    with open(name, encoding="utf-8", errors="surrogateescape") as stream:
        registered += stream.read()

for path, line, text in hits:
    # Every stored class of a library is in its registration function (<folder>/*Classes.cpp).
    serial = SERIAL.search(text) if path.endswith(".cpp") and not under_tests(path) else None
    if serial and f"CALVORA_CLASS({serial.group(1)})" not in registered:
        fail(f"{path}:{line}", f"stored class {serial.group(1)} is not in its library's registration function")
    seamful = path.endswith(".h") and path.split("/", 1)[0] not in SEAMLESS and not under_tests(path)
    seam = INSTALL.match(text) if seamful else None
    if seam and seam.group(1) not in NOT_SEAMS and not re.search(f'[":]{seam.group(1)}"', seam_table):
        fail(f"{path}:{line}", f"seam {seam.group(1)} is not in the table of seams, {SEAM_TABLE}")
    top = rule_folder(path)
    if path not in file_set or top not in ALLOWED:
        continue
    included = ANY_INCLUDE.match(text)
    for pattern, folder, what in LIBRARY_HEADERS if included else []:
        if pattern.fullmatch(included.group(1)) and not path.startswith(folder + "/") and top != "bench":
            fail(f"{path}:{line}", f"{what} {included.group(1)} outside {folder}/")
    quoted = QUOTED.match(text)
    angled = ANGLED.match(text) if not quoted else None
    if quoted:
        header = quoted.group(1)
        to = rule_folder(header)
        rule = ALLOWED[top]
        if rule is not None:
            # Tests of a folder may use the shared test helpers too.
            if under_tests(path):
                rule = rule | {"testsupport"} | TESTS_ALSO.get(top, set())
                if in_folder(path, "qt"):
                    rule = rule | TESTS_UNDER_QT
            if to != top and to not in rule:
                fail(f"{path}:{line}", f"includes {to}/, which {top}/ does not stand on")
        if in_folder(header, "qt") and not may_use_qt(path):
            fail(f"{path}:{line}", f"includes {header}, a toolkit header, from outside a qt/ folder")
        if in_folder(header, "forms") and not may_use_forms(path):
            fail(f"{path}:{line}", f"includes {header}, form logic, from below the forms")
        folders = private.get(header)
        if folders and not any(covers(folder, path) for folder in folders):
            fail(f"{path}:{line}", f"includes {header}, which is private to {' and '.join(folders)}")
    elif angled:
        header = angled.group(1)
        if OS_HEADER.fullmatch(header) and top != "platform":
            fail(f"{path}:{line}", f"operating-system header <{header}> outside platform/")
        if QT_HEADER.fullmatch(header) and not may_use_qt(path):
            fail(f"{path}:{line}", f"Qt header <{header}> outside a qt/ folder and program/")
        if GL_HEADER.fullmatch(header) and not may_use_gl(path):
            fail(f"{path}:{line}", f"GL header <{header}> outside view3d/gl/ and view3d/qt/")
        if FONT_HEADER.fullmatch(header) and top not in ("text", "bench"):
            fail(f"{path}:{line}", f"font library header <{header}> outside text/")

# Settings keys spelled as literals in both a set and a get call, anywhere outside the tests.
PROFILE_CALL = re.compile(r'\bProfile(Set|Get)(?:Int|Bool|String|Double|Binary)\s*\(\s*(?:[^,()"]|\([^()]*\)|"[^"]*")*,\s*"([^"]*)"')
TESTED_ONLY = {"tests", "testsupport", "bench", "fuzz", "examples"}
spelled = {"Set": {}, "Get": {}}
for path, line, text in hits:
    if under_tests(path) or path.split("/", 1)[0] in TESTED_ONLY:
        continue
    for call in PROFILE_CALL.finditer(text):
        spelled[call.group(1)].setdefault(call.group(2), []).append((path, line))
for key in sorted(set(spelled["Set"]) & set(spelled["Get"])):
    where = ", ".join(f"{path}:{line}" for path, line in spelled["Get"][key])
    setters = {path for path, _ in spelled["Set"][key]}
    for path, line in spelled["Set"][key]:
        fail(f"{path}:{line}", f'settings key "{key}" is spelled in a set here and in a get at {where}')
    for path, line in spelled["Get"][key]:
        if path not in setters:
            fail(f"{path}:{line}", f'settings key "{key}" is spelled in a get here and in a set elsewhere')

if failed:
    print("check_layers: the layers do not hold")
    sys.exit(1)
print(f"check_layers: {len(files)} files hold the layers")
PY
