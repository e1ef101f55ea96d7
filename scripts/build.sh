#!/usr/bin/env bash
# Configures and builds into build/<type> (Release by default). Used by test.sh and run.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
type="${CALVORA_BUILD_TYPE:-Release}"
dir="$root/build/${type,,}"
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCALVORA_WERROR=ON "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
echo "$dir" > "$root/build/.last"
