#!/usr/bin/env bash
# Installs what is missing, checks the layers, builds warning-free and runs every test through
# ctest, in the checked build: Debug with address and undefined-behaviour sanitizers
# (build/sanitize), the one build CI makes. With --release the same in the Release build
# (build/release), quicker to run while editing and the build the benchmarks are timed in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/check_layers.sh"
case "${1:-}" in
--release) unset CALVORA_SANITIZE ;;
"" | --sanitize)
  export CALVORA_SANITIZE=1
  # Leaks fail the run; undefined behaviour already ends the test that meets it.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
  ;;
*)
  echo "usage: scripts/test.sh [--release]" >&2
  exit 2
  ;;
esac
start=$(date +%s)
"$root/scripts/build.sh"
echo "test: built $(cat "$root/build/.last") in $(( $(date +%s) - start )) s"
dir="$(cat "$root/build/.last")"
# Each test program runs in shards (every case also stands alone, labelled "case", for ctest -R).
ctest --test-dir "$dir" --label-exclude case --output-on-failure --parallel "$(nproc)" --timeout 600
