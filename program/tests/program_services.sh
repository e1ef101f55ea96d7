#!/usr/bin/env bash
# The program's start-up, offscreen: after it every seam of the table but the open job's is filled
# (calvora --check-services prints those still empty and exits 1 on any). Everything it writes
# stays in a fresh folder.
# Usage: program_services.sh <calvora>
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CALVORA_PROFILE="$work/profile.ini" CALVORA_DATA_DIR="$work/data" CALVORA_USER_FILES="$work/user"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
status=0
"$1" --check-services >"$work/empty" 2>"$work/stderr" || status=$?
if [ "$status" -ne 0 ] || [ -s "$work/empty" ]; then
  cat "$work/stderr"
  echo "seams empty after start-up (exit $status):"
  cat "$work/empty"
  exit 1
fi

# Settings of the picture that are not numbers end the program before it starts (exit 2).
for bad in "CALVORA_QUIT_AFTER_MS=soon" "CALVORA_SCREENSHOT_COMMANDS=32917,open"; do
  status=0
  env CALVORA_QUIT_AFTER_MS=100 "$bad" "$1" >/dev/null 2>"$work/stderr" || status=$?
  [ "$status" -eq 2 ] && grep -q "is not" "$work/stderr" || { echo "$bad: exit $status"; cat "$work/stderr"; exit 1; }
done
