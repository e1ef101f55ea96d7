#!/usr/bin/env bash
# Configures and builds into build/<type> (Release by default; CALVORA_BUILD_TYPE chooses another).
# CALVORA_SANITIZE=1 builds Debug with address and undefined-behaviour sanitizers into
# build/sanitize: the one build CI makes (its tests, the examples, the program's pictures and the
# fuzz targets all come from it). Used by test.sh, run.sh and fuzz.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
type="${CALVORA_BUILD_TYPE:-Release}"
dir="$root/build/${type,,}"
extra=()
if [ "${CALVORA_SANITIZE:-0}" = "1" ]; then
  type=Debug
  dir="$root/build/sanitize"
  # The fuzz targets come along with their own driver, so that CI runs them from this build. The
  # benchmarks are left to the Release build, where they are timed: under the checks they would
  # add three minutes of compiling on two cores and measure nothing.
  extra=(-DCALVORA_SANITIZE=ON -DCALVORA_BUILD_BENCH=OFF -DCALVORA_FUZZ_DRIVER=ON)
fi
# shellcheck source=scripts/ccache.sh
. "$root/scripts/ccache.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DCALVORA_WERROR=ON "${extra[@]}" "${launcher[@]}" "$@" >/dev/null
cmake --build "$dir" --parallel "$(nproc)"
echo "$dir" > "$root/build/.last"
