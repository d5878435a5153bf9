#!/usr/bin/env bash
# The emulator is used only as the repository's checksums know it: the
# build's copy step fails with a clear line on a changed file and copies
# nothing of it, and the host refuses a checked copy changed afterwards.
# Usage: emulator_check.sh EMULATOR_DIR SOURCE_DIR SAVER_FLASH
set -uo pipefail
ruffle=$1
src=$2
host=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if eval "$1"; then echo "ok: $2"; else echo "FAILED: $2"; fail=1; fi; }
copy() {  # copy FROM TO: the build's step
  cmake -DSRC="$1" -DDST="$2" -DLIST="$src/scripts/ruffle-files.sha256" \
    -P "$src/tools/saver-flash/copy_verified.cmake"
}

cp -r "$ruffle" "$work/cache"
copy "$work/cache" "$work/good/ruffle" > "$work/good.txt" 2>&1
check "[ $? -eq 0 ] && [ -f '$work/good/ruffle/ruffle.js' ]" "the unchanged emulator is copied"
check "! ls '$work/good/ruffle/'*.map >/dev/null 2>&1" "only the files the checksums name"

echo "// changed" >> "$work/cache/ruffle.js"
copy "$work/cache" "$work/bad/ruffle" > "$work/bad.txt" 2>&1
rc=$?
check "[ $rc -ne 0 ] && grep -q 'ruffle.js does not match its checksum' '$work/bad.txt'" \
  "a changed file stops the build's copy with a clear line"
check "[ ! -e '$work/bad/ruffle/ruffle.js' ]" "and is not copied"

# The checked copy, one emulator file changed after the build.
cp "$src/tools/saver-flash/page.html" "$src/tools/saver-flash/page.js" "$work/good/"
wasm=$(cd "$work/good/ruffle" && ls *.wasm | head -1)
printf 'x' >> "$work/good/ruffle/$wasm"
SAVER_FLASH_DATA="$work/good" timeout 30 "$host" < /dev/null > "$work/out.txt" 2> "$work/err.txt"
rc=$?
check "[ $rc -ne 0 ] && grep -q '^fatal the emulator file .*$wasm does not match' '$work/out.txt'" \
  "the host refuses a changed copy and tells the player why ($rc)"
check "[ \$(wc -l < '$work/err.txt') -eq 1 ] && grep -q '^saver-flash: the emulator file .*$wasm does not match' '$work/err.txt'" \
  "in one clear line: $(head -c 300 "$work/err.txt")"
exit $fail
