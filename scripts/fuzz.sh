#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (address and undefined-behaviour checks on),
# seeds each with inputs the program's own writers make, and runs each for a bounded time:
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Crashing, hanging and memory-hungry inputs land in build/fuzz/findings/<target>/. Not run by CI.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
"$root/scripts/deps.sh"
missing=()
for p in clang libclang-rt-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
dir="$root/build/fuzz"
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVORA_FUZZ=ON \
  "${launcher[@]}" >/dev/null
cmake --build "$dir" --target calvora_fuzz --parallel "$(nproc)"
"$dir/fuzz/fuzz_seeds" "$dir/seeds"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$dir"/fuzz/fuzz_*; do
    name="$(basename "$exe")"
    [ "$name" = fuzz_seeds ] || targets+=("$name")
  done
fi
status=0
for name in "${targets[@]}"; do
  corpus="$dir/corpus/$name"
  findings="$dir/findings/$name"
  mkdir -p "$corpus" "$findings"
  [ -d "$dir/seeds/$name" ] && cp -n "$dir/seeds/$name"/* "$corpus"/ 2>/dev/null || true
  echo "fuzz: $name for ${seconds}s"
  leaks=""
  [ -f "$root/fuzz/$name.supp" ] && leaks="suppressions=$root/fuzz/$name.supp"
  if ! LSAN_OPTIONS="$leaks" "$dir/fuzz/$name" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 >"$findings/log.txt" 2>&1; then
    echo "fuzz: $name found a failing input:"; ls "$findings"
    status=1
  fi
done
exit $status
