#!/usr/bin/env bash
# The fuzz driver fails on a crashing, a hanging and a trapping input, a write through a null
# pointer and a stack overflow, and writes each one out; in a sanitized target the sanitizer's
# own report of a fault reaches the log. It passes a corpus of harmless inputs edited blindly for
# a second.
#   check_driver.sh <target with planted faults>
set -euo pipefail
target="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sanitized=0
if grep -q __asan_init "$target"; then
  sanitized=1
fi
for input in PLANT-BOxxxx PLANT-HAxx PLANT-TRxx PLANT-SExx PLANT-SOxx; do
  rm -rf "$work/corpus" "$work/found"
  mkdir -p "$work/corpus" "$work/found"
  printf 'safe' >"$work/corpus/a"
  printf '%s' "$input" >"$work/corpus/b"
  if "$target" "$work/corpus" -max_total_time=1 -timeout=1 -artifact_prefix="$work/found/" >"$work/log" 2>&1; then
    echo "the driver passed the planted input $input"
    exit 1
  fi
  found="$(find "$work/found" -type f)"
  if [ -z "$found" ] || [ "$(cat "$found")" != "$input" ]; then
    echo "the driver did not write out the planted input $input"
    cat "$work/log"
    exit 1
  fi
  case "$input" in
  PLANT-BO* | PLANT-SE* | PLANT-SO*)
    if [ "$sanitized" = 1 ] && ! grep -q "ERROR: AddressSanitizer" "$work/log"; then
      echo "the sanitizer's report of the planted input $input did not reach the log"
      cat "$work/log"
      exit 1
    fi
    ;;
  esac
done
rm -rf "$work/corpus"
mkdir -p "$work/corpus"
printf 'zz' >"$work/corpus/a"
"$target" "$work/corpus" -max_total_time=1 -artifact_prefix="$work/found/" >"$work/log" 2>&1
echo "planted faults found and written; harmless inputs pass"
