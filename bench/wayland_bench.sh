#!/usr/bin/env bash
# The show and the idle watcher in a Wayland compositor: a headless sway
# with two 1920x1080 outputs. Each transition family's frames per second
# against a display that only presents an unchanged frame, in the same
# compositor and run, and the CPU while every display stays still; then the
# CPU ticks the idle watcher uses while it waits for 60 s.
# Usage: wayland_bench.sh BENCH_BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
trap 'kill $watcher 2>/dev/null; kill $sway_pid 2>/dev/null; rm -rf "$work"' EXIT
watcher=
. "$here/../tests/e2e/headless_sway.sh"
start_headless_sway "$work" 1920 1080 || { cat "$work/sway.log"; exit 1; }
unset DISPLAY XSCREENSAVER_WINDOW QT_QPA_PLATFORM
export WAYLAND_DISPLAY="$sway_socket" XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$build/bench/delivery_bench" --all-screens

cd "$work"
convert -size 64x48 xc:'#FF0000' red.png
echo '{"items": ["red.png"]}' > show.json
"$build/saver-pack" show.json -o Watch.scr --player "$build/saver" > /dev/null || exit 1
./Watch.scr --on-idle 3600 2> watcher.err & watcher=$!
sleep 2
ticks() { awk '{print $14 + $15}' /proc/$watcher/stat; }
before=$(ticks)
sleep 60
after=$(ticks)
echo "idle watcher ($(head -1 watcher.err | sed 's/^saver: //')): $((after - before)) CPU ticks" \
  "over 60 s of waiting (goal 0; $(getconf CLK_TCK) ticks a second)"
