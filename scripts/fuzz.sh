#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (address and undefined-behaviour checks on),
# seeds each with inputs the program's own writers make, and runs each for a bounded time:
#   scripts/fuzz.sh [--sanitized] [seconds per target, default 60] [target ...]
# With --sanitized the targets come from the sanitized GCC build (scripts/build.sh with
# CALVORA_SANITIZE=1) with their own blind driver in place of libFuzzer: no clang build of the whole
# program, which is what CI wants; long searches want libFuzzer's coverage guidance.
# Every target first reads all of its seeds, so a reader that fails on its own writer's output
# fails here. Crashing, hanging and memory-hungry inputs land in build/fuzz/findings/<target>/
# (build/sanitize/findings/<target>/ with --sanitized).
# CI runs it for a few seconds per target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitized=0
if [ "${1:-}" = "--sanitized" ]; then
  sanitized=1
  shift
fi
seconds="${1:-60}"
shift || true
"$root/scripts/deps.sh"
if [ "$sanitized" = 1 ]; then
  CALVORA_SANITIZE=1 "$root/scripts/build.sh"
  dir="$root/build/sanitize"
  # The driver has no memory limit of its own: an allocation no input could need fails here.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-max_allocation_size_mb=2048:detect_leaks=1}"
else
  dir="$root/build/fuzz"
  # shellcheck source=scripts/ccache.sh
  . "$root/scripts/ccache.sh"
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVORA_FUZZ=ON \
    -DCALVORA_BUILD_BENCH=OFF -DCALVORA_BUILD_EXAMPLES=OFF "${launcher[@]}" >/dev/null
  cmake --build "$dir" --target calvora_fuzz --parallel "$(nproc)"
fi
seedLeaks=""
[ -f "$root/fuzz/fuzz_seeds.supp" ] && seedLeaks="suppressions=$root/fuzz/fuzz_seeds.supp"
LSAN_OPTIONS="$seedLeaks" "$dir/fuzz/fuzz_seeds" "$dir/seeds"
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
    tail -n 40 "$findings/log.txt"
    status=1
  fi
done
exit $status
