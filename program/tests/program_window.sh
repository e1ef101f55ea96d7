#!/usr/bin/env bash
# The program on the example job under a virtual X server: it must start, take its picture and
# end with 0, and the picture must be a PNG of the main window's size (which the program reports)
# that shows the job's vectors where its 2D view draws them (check_job_picture.py, against the
# job's picture the examples write beside it).
# Skipped (77) where xvfb-run is missing. Everything it writes stays in a fresh folder.
# Usage: program_window.sh <calvora> <calvora_examples>
set -euo pipefail
calvora="$1"
examples="$2"
# shellcheck source=program/tests/fresh_window.sh
. "$(dirname "$0")/fresh_window.sh"
"$examples" "$work/out" >/dev/null
job="$work/out/example-job.kjb3d"
[ -s "$job" ] || { echo "the examples wrote no job"; exit 1; }

picture="$work/main-window.png"
status=0
CALVORA_SCREENSHOT="$picture" CALVORA_QUIT_AFTER_MS=1500 xvfb-run -a "$calvora" "$job" 2>"$work/stderr" || status=$?
cat "$work/stderr"
[ "$status" -eq 0 ] || { echo "calvora ended with $status"; exit 1; }
[ -s "$picture" ] || { echo "no picture written"; exit 1; }
# A PNG's signature, then the IHDR chunk: width and height as 32-bit big-endian numbers.
signature="$(od -An -tx1 -N8 "$picture" | tr -d ' \n')"
[ "$signature" = "89504e470d0a1a0a" ] || { echo "not a PNG: $signature"; exit 1; }
read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$picture")
width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
reported="$(sed -n 's/^calvora: main window \([0-9]*x[0-9]*\)$/\1/p' "$work/stderr")"
[ -n "$reported" ] || { echo "the program reported no window size"; exit 1; }
[ "${width}x${height}" = "$reported" ] || { echo "picture ${width}x${height}, window $reported"; exit 1; }
echo "picture ${width}x${height}"
python3 "$(dirname "$0")/check_job_picture.py" "$picture" "$work/out/example-job.svg" "$work/stderr"
