#!/usr/bin/env bash
# Installs what is missing, builds the libFuzzer targets with clang in
# build-fuzz/, and runs every target for the given number of seconds
# (default 60), as many at once as there are processors (or FUZZ_JOBS). Each target keeps
# its corpus in build-fuzz/corpus/<target>/, seeded from tests/fuzz/seeds/,
# so a later run goes on from where this one stopped. A crash leaves its
# input in build-fuzz/crashes/. Prints one line per target: executions,
# executions a second of wall time and of processor time, seconds and
# crashes; exits 1 when any target crashed.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# FUZZ_SANITIZERS=address,undefined adds the undefined-behaviour checks (at
# two to three times the cost of each execution).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
shift || true
bash "$here/scripts/setup.sh" clang libclang-rt-14-dev

out="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$out" -DNOTARIUM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNOTARIUM_FUZZ_SANITIZERS="${FUZZ_SANITIZERS:-address}" >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi
cmake --build "$out" -j"$(nproc)" --target "${targets[@]}" >/dev/null

mkdir -p "$out/crashes" "$out/logs"
touch "$out/logs/started"
run_one() {
  local target="$1" kind="${1#fuzz_}"
  local corpus="$out/corpus/$target"
  mkdir -p "$corpus"
  cp -n "$here/tests/fuzz/seeds/$kind"/* "$corpus/" 2>/dev/null || true
  # A crash stops only its own target. The processor time the target used
  # goes to the end of its log, for a rate that other work on the machine
  # does not lower.
  local TIMEFORMAT='cpu %U %S'
  { time "$out/bin/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$out/crashes/$target-" "$corpus" >"$out/logs/$target.log" 2>&1; } 2>>"$out/logs/$target.log" || true
}
export -f run_one
export out here seconds
# Short allocation stacks and a smaller quarantine: most of a sanitized
# execution is the allocator's bookkeeping. Set ASAN_OPTIONS to override.
export ASAN_OPTIONS="${ASAN_OPTIONS:-malloc_context_size=5:quarantine_size_mb=64}"
printf '%s\n' "${targets[@]}" | xargs -P "${FUZZ_JOBS:-$(nproc)}" -I{} bash -c 'run_one {}'

status=0
printf '%-18s %14s %10s %14s %8s %8s\n' target executions exec/s "exec/cpu-s" seconds crashes
for target in "${targets[@]}"; do
  log="$out/logs/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  elapsed=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  persec=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  crashes=$(find "$out/crashes" -name "$target-*" -newer "$out/logs/started" | wc -l)
  if grep -q -E "^==[0-9]+==ERROR|deadly signal|^SUMMARY: " "$log"; then crashes=$((crashes > 0 ? crashes : 1)); fi
  cpu=$(sed -n 's/^cpu \([0-9.]*\) \([0-9.]*\)$/\1 \2/p' "$log" | tail -1 | awk '{print $1 + $2}')
  percpu=$(awk -v r="${runs:-0}" -v c="${cpu:-0}" 'BEGIN { if (c > 0) printf "%d", r / c; else print "?" }')
  printf '%-18s %14s %10s %14s %8s %8s\n' "$target" "${runs:-?}" "${persec:-?}" "$percpu" "${elapsed:-?}" "$crashes"
  if [ "$crashes" -ne 0 ]; then status=1; echo "  see $log"; fi
done
exit $status
