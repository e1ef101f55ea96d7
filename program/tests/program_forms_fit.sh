#!/usr/bin/env bash
# Every toolbox form opened in the real main window on the example job under a virtual X server,
# with a fresh profile and data folder: program_forms_fit opens them and checks that each fits its
# pane; its pictures stay in the output folder (the test's own, or CALVORA_FORMS_FIT_OUTPUT to keep
# them). Skipped (77) where xvfb-run is missing.
# Usage: program_forms_fit.sh <program_forms_fit> <calvora_examples>
set -euo pipefail
driver="$1"
examples="$2"
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed"
  exit 77
fi
# As for the program's picture: the X platform's libraries keep what they allocate at start-up.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="${CALVORA_FORMS_FIT_OUTPUT:-$work/out}"
rm -rf "$out"
mkdir -p "$out"
export CALVORA_PROFILE="$work/profile.ini" CALVORA_DATA_DIR="$work/data" CALVORA_USER_FILES="$work/user"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"
"$examples" "$work/job" >/dev/null
job="$work/job/example-job.kjb3d"
[ -s "$job" ] || { echo "the examples wrote no job"; exit 1; }
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" "$driver" "$out" "$job"
