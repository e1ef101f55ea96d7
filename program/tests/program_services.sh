#!/usr/bin/env bash
# The program's start-up, offscreen: after it every seam the table marks as the shell's is filled
# (calvora --check-services prints those still empty), but for the members that the 3D view and
# the print dialog will fill; a row leaves the list below when its last member is filled. Everything it writes stays in a fresh folder.
# Usage: program_services.sh <calvora>
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CALVORA_PROFILE="$work/profile.ini" CALVORA_DATA_DIR="$work/data" CALVORA_USER_FILES="$work/user"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
# Still to come: the 3D view's rotary display (app hooks), the 3D view's redraw (toolpath hooks).
expected="InstallAppHooks
InstallToolpathHooks"
status=0
"$1" --check-services >"$work/empty" 2>"$work/stderr" || status=$?
if [ "$(cat "$work/empty")" != "$expected" ]; then
  cat "$work/stderr"
  echo "seams of the shell empty after start-up (exit $status):"
  cat "$work/empty"
  echo "expected only:"
  echo "$expected"
  exit 1
fi

# Settings of the picture that are not numbers end the program before it starts (exit 2).
for bad in "CALVORA_QUIT_AFTER_MS=soon" "CALVORA_SCREENSHOT_COMMANDS=32917,open"; do
  status=0
  env CALVORA_QUIT_AFTER_MS=100 "$bad" "$1" >/dev/null 2>"$work/stderr" || status=$?
  [ "$status" -eq 2 ] && grep -q "is not" "$work/stderr" || { echo "$bad: exit $status"; cat "$work/stderr"; exit 1; }
done
