#!/usr/bin/env bash
# A whole job in the real main window under a virtual X server, with a fresh profile and data
# folder: program_whole_job drives the window and checks it; its pictures and files stay in the
# output folder (the test's own, or CALVORA_WHOLE_JOB_OUTPUT to keep them). Skipped (77) where
# xvfb-run is missing.
# Usage: program_whole_job.sh <program_whole_job>
set -euo pipefail
driver="$1"
# shellcheck source=program/tests/fresh_window.sh
. "$(dirname "$0")/fresh_window.sh"
out="${CALVORA_WHOLE_JOB_OUTPUT:-$work/out}"
rm -rf "$out"
mkdir -p "$out"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" "$driver" "$out"
