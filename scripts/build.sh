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
  # Benchmarks are timed in the Release build, and the examples run from it; under the checks they
  # would only add compile and link steps.
  # The fuzz targets come along with their own driver, so that CI runs them from this build.
  extra=(-DCALVORA_SANITIZE=ON -DCALVORA_BUILD_BENCH=OFF -DCALVORA_BUILD_EXAMPLES=OFF -DCALVORA_FUZZ_DRIVER=ON)
fi
# shellcheck source=scripts/ccache.sh
. "$root/scripts/ccache.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCALVORA_WERROR=ON "${extra[@]}" "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
echo "$dir" > "$root/build/.last"
