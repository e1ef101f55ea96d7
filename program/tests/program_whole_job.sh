#!/usr/bin/env bash
# A whole job in the real main window under a virtual X server, with a fresh profile and data
# folder: program_whole_job drives the window and checks it; its pictures and files stay in the
# output folder (the test's own, or CALVORA_WHOLE_JOB_OUTPUT to keep them). Skipped (77) where
# xvfb-run is missing.
# Usage: program_whole_job.sh <program_whole_job>
set -euo pipefail
driver="$1"
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed"
  exit 77
fi
# As for the program's picture: the X platform's libraries keep what they allocate at start-up.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
out="${CALVORA_WHOLE_JOB_OUTPUT:-$work/out}"
rm -rf "$out"
mkdir -p "$out"
export CALVORA_PROFILE="$work/profile.ini" CALVORA_DATA_DIR="$work/data" CALVORA_USER_FILES="$work/user"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" "$driver" "$out"
