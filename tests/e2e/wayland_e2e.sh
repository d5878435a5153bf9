#!/usr/bin/env bash
# End-to-end on a real Wayland compositor: a headless sway with two outputs
# (headless_sway.sh); grim takes the screenshots and wtype types through a
# virtual keyboard (user input that also resets sway's idle time).
# Usage: wayland_e2e.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
self=$(realpath "$0")
here=$(dirname "$self")
work=$(mktemp -d)
chmod 755 "$work"
trap 'pkill -f "$work/" 2>/dev/null; kill $sway 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"

. "$here/headless_sway.sh"
start_headless_sway "$work" 640 480 || { cat sway.log; exit 1; }
sway=$sway_pid

# The player's own session: the compositor's socket, a runtime folder for
# its scratch files, no X11 display and no session bus.
unset DISPLAY DBUS_SESSION_BUS_ADDRESS XSCREENSAVER_WINDOW QT_QPA_PLATFORM
export WAYLAND_DISPLAY="$sway_socket"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
mkdir -m 700 "$XDG_RUNTIME_DIR"

convert -size 64x48 xc:'#FF0000' red.png
cat > show.json <<'JSON'
{"strings": {"title": "Red"}, "header": {"secondsPerItem": 30, "sizeMode": 1}, "items": ["red.png"]}
JSON
"$build/saver-pack" show.json -o Red.scr --player "$build/saver" > /dev/null || exit 1
printf 'FWS' > movie.swf
cat > flash.json <<'JSON'
{"strings": {"title": "Flash"}, "header": {"backgroundColor": "#0000FF"}, "items": ["movie.swf"]}
JSON
"$build/saver-pack" flash.json -o Flash.scr --player "$build/saver" > /dev/null || exit 1

say() { if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1"; fi; }
running() { kill -0 "$1" 2>/dev/null; }
ends_within() {  # ends_within PID SECONDS
  local n=$(awk "BEGIN{print int($2*20)}")
  for i in $(seq "$n"); do running "$1" || return 0; sleep 0.05; done
  ! running "$1"
}
# A key on a virtual keyboard made for it; the first keyboard of the seat
# may reach the client after its key, so it is pressed again until PID ends
# (at most 5 times).
key_ends() {  # key_ends PID
  for i in 1 2 3 4 5; do
    XDG_RUNTIME_DIR="$sway_runtime" WAYLAND_DISPLAY=wayland-1 wtype -k Escape
    ends_within "$1" 1 && return 0
  done
  return 1
}
pixel() {  # pixel FILE X Y -> "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# Each output on its own: grim's picture of the whole layout leaves a
# full-screen output out here.
shoot() { grim -o HEADLESS-1 "$1-1.png" && grim -o HEADLESS-2 "$1-2.png"; }
# The points of both outputs that are not red, as "output(x y)=r,g,b".
not_red() {
  for o in 1 2; do for xy in "0 0" "320 240" "639 479"; do
    c=$(pixel "$1-$o.png" $xy); [ "$c" = "255,0,0" ] || printf ' %s(%s)=%s' "$o" "$xy" "$c"
  done; done
}
# Shoots NAME until both outputs are red, for up to 3 s (a loaded machine
# paints late); prints what is not red in the last shot.
red_within() {
  local bad
  for i in $(seq 15); do shoot "$1"; bad=$(not_red "$1"); [ -z "$bad" ] && return 0; sleep 0.2; done
  printf '%s' "$bad"
}
# The views sway shows: "output fullscreen-mode name" per line.
views() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n, out):
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        if c.get("type") == "output": out = c["name"]
        if c.get("type") in ("con", "floating_con") and not c.get("nodes"):
            print(out, c.get("fullscreen_mode"), c.get("name"))
        walk(c, out)
walk(json.load(sys.stdin), None)'
}
scratch_folders() { ls -d "$XDG_RUNTIME_DIR"/saver-* 2>/dev/null; }
child_of() { pgrep -P "$1" | head -1; }

{
  ./Red.scr /s 2> show.err & pid=$!
  for i in $(seq 60); do [ "$(views | grep -c ' 1 Red$')" -eq 2 ] && break; sleep 0.1; done
  v=$(views)
  echo "$v" | grep -q '^HEADLESS-1 1 Red$' && echo "$v" | grep -q '^HEADLESS-2 1 Red$'
  say "/s: one full-screen window on each output ($(echo $v | tr '\n' ' '))" $?
  bad=$(red_within screen)
  [ -z "$bad" ]; say "the picture covers both outputs, no title bar or desktop showing$bad" $?
  key_ends $pid; say "a key ends the show" $?
  kill $pid 2>/dev/null; wait $pid; say "with code 0" $?
  [ -z "$(scratch_folders)" ]; say "and its scratch folder is gone" $?

  ./Red.scr /p 1234 2> preview.err; code=$?
  sleep 0.3
  [ "$code" -eq 2 ] && [ "$(wc -l < preview.err)" -eq 1 ] && ! views | grep -q Red
  say "/p without X11: code 2, one line ($(cat preview.err)), no window" $?
  ./Red.scr -root 2> hack.err; code=$?
  [ "$code" -eq 2 ] && [ "$(wc -l < hack.err)" -eq 1 ]; say "hack mode without X11: code 2, one line" $?

  ./Red.scr --on-idle 2 2> watcher.err & watcher=$!
  sleep 1
  first=$(child_of $watcher)
  [ -z "$first" ]; say "the watcher waits while the session is not idle yet" $?
  for i in $(seq 80); do first=$(child_of $watcher); [ -n "$first" ] && break; sleep 0.05; done
  grep -q "org_kde_kwin_idle" watcher.err; say "it names the idle source it chose ($(head -1 watcher.err))" $?
  for i in $(seq 60); do [ "$(views | grep -c ' 1 Red$')" -eq 2 ] && break; sleep 0.1; done
  bad=$(red_within idle)
  [ -n "$first" ] && [ -z "$bad" ]; say "after 2 s of no input the show plays on both outputs$bad" $?
  key_ends "$first"; say "input ends that show" $?
  running $watcher; say "and the watcher goes on" $?
  sleep 0.5
  [ -z "$(child_of $watcher)" ]; say "no show right after the input" $?
  for i in $(seq 100); do second=$(child_of $watcher); [ -n "$second" ] && break; sleep 0.05; done
  [ -n "$second" ] && [ "$second" != "$first" ]; say "the show starts again after the next 2 s" $?
  sleep 1
  kill -TERM $watcher
  ends_within $watcher 6; say "SIGTERM ends the watcher" $?
  ! running "$second"; say "and its show" $?
  [ -z "$(scratch_folders)" ]; say "no scratch folder is left" $?

  env -u WAYLAND_DISPLAY ./Red.scr --on-idle 5 2> none.err; code=$?
  [ "$code" -ne 0 ] && grep -q "ext-idle-notify-v1" none.err && grep -q "MIT-SCREEN-SAVER" none.err
  say "no idle source: it ends saying what it looked for ($code)" $?
  ./Red.scr --on-idle soon 2> bad.err; code=$?
  [ "$code" -eq 2 ] && [ "$(wc -l < bad.err)" -eq 1 ]; say "a SECONDS that is no number: code 2, one line" $?

  # A Flash movie's window cannot be embedded under Wayland: with no X11 to
  # fall back on, the item is passed over like one that cannot play, and
  # both outputs keep the show's background (a still window, painted once).
  ./Flash.scr /s 2>> show.err & pid=$!
  for i in $(seq 60); do [ "$(views | grep -c ' 1 Flash$')" -eq 2 ] && break; sleep 0.1; done
  for i in $(seq 15); do
    shoot flash; c1=$(pixel flash-1.png 320 240); c2=$(pixel flash-2.png 320 240)
    [ "$c1" = "0,0,127" ] && [ "$c2" = "0,0,127" ] && break; sleep 0.2
  done
  [ "$c1" = "0,0,127" ] && [ "$c2" = "0,0,127" ] && ! views | grep -q saver-flash
  say "a Flash show without X11: no movie window, the background on both outputs ($c1, $c2)" $?
  kill -TERM $pid; ends_within $pid 3; say "SIGTERM ends it" $?

  # Last: it leaves the session with three outputs.
  ./Red.scr /s 2>> show.err & pid=$!
  for i in $(seq 60); do [ "$(views | grep -c ' 1 Red$')" -eq 2 ] && break; sleep 0.1; done
  swaymsg create_output > /dev/null
  for i in $(seq 60); do views | grep -q '^HEADLESS-3 1 Red$' && break; sleep 0.1; done
  views | grep -q '^HEADLESS-3 1 Red$'; say "an output plugged in during the show gets a full-screen window" $?
  running $pid; say "and the show goes on" $?
  kill -TERM $pid; ends_within $pid 3; say "SIGTERM ends it" $?
} 2>>stderr.txt | tee results.txt

passes=$(grep -c '^ok:' results.txt)
failures=$(grep -c '^FAILED:' results.txt)
[ "$failures" -eq 0 ] || cat stderr.txt *.err sway.log 2>/dev/null | tail -40
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ] && [ "$passes" -eq "$(grep -c '^  .*say "' "$self")" ]
