#!/usr/bin/env bash
# Fails when a tracked C or C++ source differs from the repository's format (.clang-format),
# printing clang-format's report of each line that differs. Run from anywhere; `clang-format -i
# <file>` mends a file.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
if ! git ls-files -z -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' |
  xargs -0 -r -n 50 -P "$(nproc)" clang-format --dry-run -Werror; then
  echo "check_format: the files above are not formatted (clang-format -i <file>)"
  exit 1
fi
echo "check_format: $(git ls-files -- '*.h' '*.hpp' '*.c' '*.cc' '*.cpp' | wc -l) files formatted"
