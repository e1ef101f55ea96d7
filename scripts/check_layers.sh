#!/usr/bin/env bash
# Holds the layers of the build: a file may include only from the folders its own folder stands
# on; operating-system headers (the print server's too) only in platform/; Qt only in the
# user-interface folders. Every stored class is listed in its library's registration function.
# Prints "file:line: why" for each breach and fails. Run from anywhere; an argument names another
# tree to check.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The folders each top folder may include from (itself always). A new folder needs its line here.
declare -A allowed=(
  [platform]="platform"
  [foundation]="platform foundation"
  [geometry]="platform foundation geometry offset"
  [offset]="platform foundation geometry offset"
  [cad]="platform foundation geometry offset cad"
  [components]="platform foundation geometry offset cad components"
  [tools]="platform foundation geometry offset cad components tools"
  [toolpaths]="platform foundation geometry offset cad components tools toolpaths calc output"
  [calc]="platform foundation geometry offset cad components tools toolpaths calc output"
  [output]="platform foundation geometry offset cad components tools toolpaths calc output"
  [shapes]="platform foundation geometry offset components shapes"
  [testsupport]="platform foundation geometry offset cad components tools testsupport"
  [tests]="*"
  [bench]="*"
  [examples]="*"
  [fuzz]="*"
)
# Folders whose files are user interface, the only ones that may include Qt.
is_ui() { [[ "$1" == */ui/* || "$1" =~ ^(app|view2d|view3d|forms)/ ]]; }
os_header='^(unistd\.h|fcntl\.h|sys/.*|dirent\.h|dlfcn\.h|execinfo\.h|pthread\.h|termios\.h|poll\.h|pwd\.h|grp\.h|cups/.*)$'

failed=0
fail() { echo "$1: $2"; failed=1; }

mapfile -t files < <(git ls-files -co --exclude-standard -- '*.h' '*.cpp' '*.c' | grep -v '^build/')
for file in "${files[@]}"; do
  [ -f "$file" ] || continue
  top="${file%%/*}"
  [ "$top" = "$file" ] && top="."
  rule="${allowed[$top]-}"
  if [ -z "$rule" ]; then
    fail "$file:1" "folder $top/ has no layer rule in scripts/check_layers.sh"
    continue
  fi
  # Tests of a folder may use the shared test helpers too.
  [[ "$file" == */tests/* ]] && rule="$rule testsupport"
  while IFS=: read -r line text; do
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^/\"]+)/[^\"]*\" ]]; then
      to="${BASH_REMATCH[1]}"
      if [ "$rule" != "*" ] && [ "$to" != "$top" ] && [[ " $rule " != *" $to "* ]]; then
        fail "$file:$line" "includes $to/, which $top/ does not stand on"
      fi
    elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      header="${BASH_REMATCH[1]}"
      if [[ "$header" =~ $os_header ]] && [ "$top" != "platform" ]; then
        fail "$file:$line" "operating-system header <$header> outside platform/"
      fi
      if [[ "$header" =~ ^Q[A-Za-z]*(/|$) ]] && ! is_ui "$file"; then
        fail "$file:$line" "Qt header <$header> outside the user-interface folders"
      fi
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done

# Every stored class of a library is in its registration function (<folder>/*Classes.cpp).
registered="$(cat */*Classes.cpp 2>/dev/null || true)"
while IFS=: read -r file line text; do
  [[ "$file" == */tests/* ]] && continue
  if [[ "$text" =~ CALVORA_IMPLEMENT_SERIAL\(([A-Za-z0-9_]+) ]]; then
    name="${BASH_REMATCH[1]}"
    if ! grep -q "CALVORA_CLASS($name)" <<<"$registered"; then
      fail "$file:$line" "stored class $name is not in its library's registration function"
    fi
  fi
done < <(git grep -n 'CALVORA_IMPLEMENT_SERIAL(' -- '*.cpp' || true)

if [ "$failed" -ne 0 ]; then
  echo "check_layers: the layers do not hold"
  exit 1
fi
echo "check_layers: ${#files[@]} files hold the layers"
