#!/usr/bin/env bash
# The program's start-up under a German locale: the profile's numbers that start-up writes and a
# machine file's number written after it have a decimal point. Skipped (77) without the locale.
# Everything it writes stays in a fresh folder.
# Usage: program_locale.sh <calvora>
set -euo pipefail
german=""
for name in de_DE.UTF-8 de_DE.utf8; do
  if locale -a 2>/dev/null | grep -qix "${name}"; then german="$name"; fi
done
[ -n "$german" ] || { echo "no German locale here"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CALVORA_PROFILE="$work/profile.ini" CALVORA_DATA_DIR="$work/data" CALVORA_USER_FILES="$work/user"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export QT_QPA_PLATFORM=offscreen LC_ALL="$german" LANG="$german"
mkdir -p "$HOME"
"$1" --write-machine-file "$work/sample.nc" 2>"$work/err" || { cat "$work/err"; echo "start-up failed"; exit 1; }
# The rectangle is 80.25 wide: its far side's X has decimals, which must follow a point.
grep -q "X80\.25" "$work/sample.nc" || { echo "machine file:"; head -20 "$work/sample.nc"; exit 1; }
if grep -q "[0-9],[0-9]" "$work/sample.nc"; then echo "a decimal comma:"; grep "[0-9],[0-9]" "$work/sample.nc" | head -3; exit 1; fi
# The nudge distance start-up writes: a double of ten decimals.
line="$(grep '^FixedNudgeDistanceInMM=' "$CALVORA_PROFILE" || true)"
[ "$line" = 'FixedNudgeDistanceInMM="0.1000000000"' ] || { echo "profile: ${line:-nothing written}"; exit 1; }
