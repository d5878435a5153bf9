#!/usr/bin/env bash
# Runs every fuzz target for a given time and prints, per target, the
# executions, executions per second and coverage; fails when any target
# finds a crash, a leak, a timeout or runs out of memory.
# Usage: run-fuzzers.sh <fuzz build dir> <seconds per target> <targets at once>
# FUZZ_TARGETS (space-separated) runs only those targets.
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=$2
parallel=${3:-1}
src=$(cd "$(dirname "$0")" && pwd)
targets=(package_fuzzer extract_fuzzer gif_timing_fuzzer swf_header_fuzzer translation_fuzzer
         settings_fuzzer manifest_fuzzer picture_jpeg_fuzzer picture_png_fuzzer picture_gif_fuzzer
         picture_bmp_fuzzer picture_tiff_fuzzer picture_ico_fuzzer wmf_fuzzer emf_fuzzer)
if [ -n "${FUZZ_TARGETS:-}" ]; then read -ra targets <<<"$FUZZ_TARGETS"; fi
logs=${FUZZ_LOGS:-$build/fuzz-logs}
mkdir -p "$logs"

run_one() {
  local t=$1 corpus=$build/corpus/$1 art=$build/artifacts/$1/
  mkdir -p "$corpus" "$art" "$src/corpus/$t"
  # New inputs land in the first folder only; the kept corpus stays as it is.
  "$build/fuzz/$t" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2560 \
    -print_final_stats=1 -artifact_prefix="$art" \
    "$corpus" "$src/corpus/$t" "$build/seeds/$t" >"$logs/$t.log" 2>&1
  echo $? >"$logs/$t.rc"
}

running=0
for t in "${targets[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait

failed=0
printf '%-22s %12s %10s %8s %8s  %s\n' target executions exec/s cov features result
for t in "${targets[@]}"; do
  log=$logs/$t.log
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  rc=$(cat "$logs/$t.rc")
  result=ok
  if [ "$rc" != 0 ]; then
    result="FAILED (see $log and $build/artifacts/$t/)"
    failed=1
  fi
  printf '%-22s %12s %10s %8s %8s  %s\n' "$t" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit $failed
