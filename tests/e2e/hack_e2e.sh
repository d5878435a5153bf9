#!/usr/bin/env bash
# End-to-end under the desktop's screensaver daemons: the show drawn into a
# window the daemon owns, ended by a signal or by that window going away, and
# a real XScreenSaver daemon running an installed screensaver.
# Usage: hack_e2e.sh BUILD_DIR HOST_WINDOW_PROGRAM
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
host_window=$(realpath "$2")
self=$(realpath "$0")
work=$(mktemp -d)
chmod 755 "$work"
trap 'pkill -f "$work/" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XSCREENSAVER_WINDOW

cd "$work"
convert -size 64x48 xc:'#FF0000' red.png
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=20" music.wav || exit 1
cat > music.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1}, "items": ["red.png"], "melodies": ["music.wav"]}
JSON
"$build/saver-pack" music.json -o Music.scr --player "$build/saver" || exit 1
cp "$build/saver" Damaged.scr; printf "not a package" >> Damaged.scr

run_in_x() {  # run_in_x SCRIPT [EXTRA-SERVER-ARGS]
  xvfb-run -a -s "-screen 0 640x480x24 -noreset ${2:-}" bash -c "$1" 2>>stderr.txt | tee -a results.txt
}

cat > lib.sh <<SH
host_window=$host_window
SH
cat "$here/host_window_lib.sh" >> lib.sh
cat >> lib.sh <<'SH'
say() { if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1"; fi; }
running() { kill -0 "$1" 2>/dev/null; }
pixel() {  # pixel FILE X Y -> "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# Waits up to $2 seconds for process $1 to end; true when it did.
ends_within() {
  local n=$(awk "BEGIN{print int($2*20)}")
  for i in $(seq "$n"); do running "$1" || return 0; sleep 0.05; done
  ! running "$1"
}
scratch_of() { ls -d "$XDG_RUNTIME_DIR"/saver-"$1"-* 2>/dev/null; }
SH

run_in_x '. ./lib.sh
  open_host
  XSCREENSAVER_WINDOW=$hostid ./Music.scr & pid=$!; sleep 2.5
  import -window root env.png
  in=$(pixel env.png 250 200); corner=$(pixel env.png 101 101); out=$(pixel env.png 50 50)
  [ "$in" = "255,0,0" ] && [ "$corner" = "255,0,0" ] && [ "$out" != "255,0,0" ]
  say "\$XSCREENSAVER_WINDOW alone: the picture fills the window and only it ($in, $corner, outside $out)" $?
  folder=$(scratch_of $pid)
  [ -n "$folder" ] && ls "$folder" | grep -q "^SSSND"; say "the playing track is unpacked ($folder)" $?
  kill -TERM $pid; ends_within $pid 1; say "SIGTERM ends the hack within a second" $?
  wait $pid; say "it ends with code 0" $?
  [ -z "$(scratch_of $pid)" ]; say "its scratch folder is gone" $?
  close_host'

run_in_x '. ./lib.sh
  open_host
  ./Music.scr -window-id "$hostid" --seconds 5 -fps & pid=$!; sleep 2.5
  import -window root wid.png
  in=$(pixel wid.png 390 290); out=$(pixel wid.png 410 310)
  [ "$in" = "255,0,0" ] && [ "$out" != "255,0,0" ]; say "-window-id: the picture is inside the window ($in, outside $out)" $?
  xdotool mousemove 200 200; sleep 0.2; xdotool mousemove 300 250 click 1 key Escape; sleep 0.7
  running $pid; say "input does not end a hack" $?
  destroy_host; ends_within $pid 1; say "the window destroyed, the hack ends within a second" $?
  [ -z "$(scratch_of $pid)" ]; say "and leaves no scratch folder" $?
  close_host'

run_in_x '. ./lib.sh
  open_host
  ./Music.scr /p $((hostid)) & pid=$!; sleep 2
  running $pid; say "a preview runs in its host window" $?
  destroy_host; ends_within $pid 1; say "a preview ends within a second of its host window" $?
  close_host'

run_in_x '. ./lib.sh
  open_host
  ./Damaged.scr --window-id="$hostid" 2> damaged.err & pid=$!; sleep 2.5
  running $pid; say "a damaged package: the hack stays" $?
  import -window root damaged.png
  lit=$(convert damaged.png -crop 300x200+100+100 +repage -threshold 50% -format "%[fx:mean>0]" info:)
  [ "$lit" = "1" ]; say "its window shows the failure text" $?
  [ "$(wc -l < damaged.err)" -ge 1 ]; say "and says it on stderr ($(head -1 damaged.err))" $?
  kill -TERM $pid; ends_within $pid 1; say "SIGTERM ends it" $?
  close_host'

# An X11 session without a daemon: the player's own idle watcher on the X
# server's idle time.
run_in_x '. ./lib.sh
  env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS ./Music.scr --on-idle 1 2> watcher.err & w=$!
  for i in $(seq 60); do c=$(pgrep -P $w); [ -n "$c" ] && break; sleep 0.05; done
  [ -n "$c" ] && grep -q MIT-SCREEN-SAVER watcher.err
  say "--on-idle under X11: the show starts after a second without input ($(head -1 watcher.err))" $?
  sleep 1; xdotool key Escape
  ends_within "$c" 2 && running $w; say "a key ends that show and the watcher stays" $?
  for i in $(seq 60); do c2=$(pgrep -P $w); [ -n "$c2" ] && break; sleep 0.05; done
  [ -n "$c2" ] && [ "$c2" != "$c" ]; say "the next idle second starts it again" $?
  kill -TERM $w; ends_within $w 6 && ! running $c2; say "SIGTERM ends the watcher and its show" $?
  [ -z "$(ls -d "$XDG_RUNTIME_DIR"/saver-* 2>/dev/null)" ]; say "no scratch folder is left" $?'

# The real daemon. It never runs hacks as root, so it runs as nobody with a
# home of its own holding the installed screensaver; the server lets nobody
# connect (-ac).
home="$work/home"
mkdir -p "$home"
printf 'mode:\t\tone\nselected:\t0\nlock:\t\tFalse\nsplash:\t\tFalse\n' > "$home/.xscreensaver"
HOME="$home" "$build/saver-pack" install Music.scr > install.out 2>&1
say_install=$?
chown -R 65534:65534 "$home"
cat >> lib.sh <<SH
home=$home
say_install=$say_install
SH
run_in_x '. ./lib.sh
  say "saver-pack install writes the entry" $say_install
  as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups env -i DISPLAY=$DISPLAY HOME=$home PATH=/usr/bin:/bin "$@"; }
  as_nobody xscreensaver --no-splash > daemon.log 2>&1 & daemon=$!
  for i in $(seq 50); do as_nobody xscreensaver-command -version >/dev/null 2>&1 && break; sleep 0.1; done
  as_nobody xscreensaver-command -activate >/dev/null 2>&1
  for i in $(seq 60); do hack=$(pgrep -i -u 65534 -f "music.*--root" | head -1); [ -n "$hack" ] && break; sleep 0.1; done
  sleep 3
  import -window root daemon.png
  c=$(pixel daemon.png 320 240)
  [ -n "$hack" ] && [ "$c" = "255,0,0" ]; say "the daemon runs the installed screensaver and its picture is on screen ($c)" $?
  xdotool mousemove_relative 30 30; sleep 0.3; xdotool mousemove_relative -- -40 -40
  ends_within "$hack" 5; say "input makes the daemon end the hack" $?
  sleep 0.5
  [ -z "$(pgrep -i -u 65534 -f "music.*--root")" ]; say "no hack process remains" $?
  [ -z "$(ls -d /tmp/saver-* 2>/dev/null | xargs -r stat -c %u | grep -x 65534)" ]
  say "no scratch folder of the hack remains" $?
  kill $daemon; wait $daemon 2>/dev/null' "-ac"

passes=$(grep -c '^ok:' results.txt)
failures=$(grep -c '^FAILED:' results.txt)
[ "$failures" -eq 0 ] || cat stderr.txt daemon.log install.out 2>/dev/null | tail -40
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ] && [ "$passes" -eq "$(grep -c '^  .*say "' "$self")" ]
