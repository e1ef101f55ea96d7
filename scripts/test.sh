#!/usr/bin/env bash
# Installs what is missing, builds warning-free and runs every test through ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
dir="$(cat "$root/build/.last")"
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" --timeout 600
