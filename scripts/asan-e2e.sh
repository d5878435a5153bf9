#!/usr/bin/env bash
# The end-to-end scenarios against saver and saver-pack built with
# AddressSanitizer and UndefinedBehaviorSanitizer: every scenario must pass
# and no process may leave a sanitizer report (each goes to a file of its
# own, so a report from a player that was killed or ignored still counts).
# Usage: asan-e2e.sh SANITIZER_BUILD_DIR HOST_WINDOW_PROGRAM
set -uo pipefail
build=$(cd "$1" && pwd)
host_window=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
reports=$build/e2e-reports
rm -rf "$reports" && mkdir -p "$reports"
export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

failed=0
run() {
  echo "== $1 (sanitizer build)"
  "$root/tests/e2e/$@" || { echo "FAILED: $1"; failed=1; }
}
run show_e2e.sh "$build"
run hack_e2e.sh "$build" "$host_window"
run monitors_e2e.sh "$build"

# A log holding only the leak checker's list of suppressions used is no report.
found=$(grep -l -E "ERROR|runtime error|WARNING" "$reports"/* 2>/dev/null)
if [ -n "$found" ]; then
  for f in $found; do echo "== sanitizer report $f"; head -60 "$f"; done
  echo "FAILED: $(echo "$found" | wc -l) sanitizer report(s) in $reports"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "asan-e2e: every scenario passed, no sanitizer report"
exit $failed
