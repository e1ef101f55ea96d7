#!/usr/bin/env bash
# Configures and builds into build/<type> (Release by default; CALVORA_BUILD_TYPE chooses another).
# CALVORA_SANITIZE=1 builds Debug with address and undefined-behaviour sanitizers into
# build/sanitize. Used by test.sh and run.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
type="${CALVORA_BUILD_TYPE:-Release}"
dir="$root/build/${type,,}"
extra=()
if [ "${CALVORA_SANITIZE:-0}" = "1" ]; then
  type=Debug
  dir="$root/build/sanitize"
  extra=(-DCALVORA_SANITIZE=ON)
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCALVORA_WERROR=ON "${extra[@]}" "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
echo "$dir" > "$root/build/.last"
