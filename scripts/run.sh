#!/usr/bin/env bash
# Installs what is missing, builds and runs the program's main job: for now the examples,
# which write pictures of what the engine does into an output folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
dir="$(cat "$root/build/.last")"
out="${1:-$root/build/examples-output}"
mkdir -p "$out"
"$dir/examples/calvora_examples" "$out"
