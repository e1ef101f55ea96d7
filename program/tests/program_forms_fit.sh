#!/usr/bin/env bash
# Every toolbox form opened in the real main window on the example job under a virtual X server,
# with a fresh profile and data folder: program_forms_fit opens them and checks that each fits its
# pane; its pictures stay in the output folder (the test's own, or CALVORA_FORMS_FIT_OUTPUT to keep
# them). Skipped (77) where xvfb-run is missing.
# Usage: program_forms_fit.sh <program_forms_fit> <calvora_examples>
set -euo pipefail
driver="$1"
examples="$2"
# shellcheck source=program/tests/fresh_window.sh
. "$(dirname "$0")/fresh_window.sh"
out="${CALVORA_FORMS_FIT_OUTPUT:-$work/out}"
rm -rf "$out"
mkdir -p "$out"
"$examples" "$work/job" >/dev/null
job="$work/job/example-job.kjb3d"
[ -s "$job" ] || { echo "the examples wrote no job"; exit 1; }
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1000x24" "$driver" "$out" "$job"
