#!/usr/bin/env bash
# Makes the demo screensaver from generated pictures and plays it full
# screen. Without a display it plays under Xvfb for about 20 seconds and
# leaves screenshots in build/demo/.
set -euo pipefail
build=${1:-build}
out="$build/demo"
rm -rf "$out" && mkdir -p "$out"
QT_QPA_PLATFORM=offscreen "$build/demo-pictures" "$out"
"$build/saver-pack" "$out/demo.json" -o "$out/DemoShow.scr"
echo "Made $out/DemoShow.scr"
if [ -n "${DISPLAY:-}" ]; then
  echo "Playing full screen: move the mouse or press a key to end it."
  exec "$out/DemoShow.scr" /s
fi
echo "No display: playing under Xvfb for 20 seconds, screenshots in $out/"
xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
  "$0/DemoShow.scr" /s & pid=$!
  for i in $(seq 1 10); do sleep 2; import -window root "$0/screenshot-$i.png"; done
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true' "$out"
ls "$out"/screenshot-*.png
