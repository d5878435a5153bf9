#!/usr/bin/env bash
# Flash items with the real Flash host (saver-flash and its emulator) under
# Xvfb: placement and stage colour, the end watch, durationSeconds -2, no
# context menu, a looping movie, a host killed mid-movie, a whole show played
# twice, no host left behind after SIGTERM, the pointer going through the
# movie when a move ends the show, and a Flash item in a hack's window and
# in a presentation. The movie's box: a movie that asks for a local file,
# for addresses and sockets on 127.0.0.1 and prints a forged control line
# reaches none of them and changes nothing. Helpers from fixed places: a show
# made from the build plays its Flash item from another folder, and a host
# and plug-ins left beside it are never run. A host that never answers is
# given up within its bound; one killed mid-show is started again without
# stalling the show.
# Usage: flash_e2e.sh BUILD_DIR MAKE_TEST_SWF SAVER_FLASH HOST_WINDOW_PROGRAM PLANTED_PLUGIN
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
make_swf=$(realpath "$2")
export SAVER_FLASH_HOST=$(realpath "$3")
host_window=$(realpath "$4")
planted=$(realpath "$5")
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
cd "$work"

# A listener on 127.0.0.1 that notes every connection made to it: http, ws
# and XMLSocket alike would arrive here.
cat > listen.py <<'PY'
import socket, sys
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(16)
open(sys.argv[1] + ".tmp", "w").write(str(s.getsockname()[1]))
import os; os.rename(sys.argv[1] + ".tmp", sys.argv[1])
log = open(sys.argv[2], "a", buffering=1)
while True:
    c, _ = s.accept()
    log.write("connection\n")
    c.close()
PY
python3 listen.py port.txt connections.log & listener=$!
for i in $(seq 50); do [ -s port.txt ] && break; sleep 0.1; done
# A named pipe: a writer waiting on it goes on only when someone opens it to read.
mkfifo secret.fifo
( exec 3>secret.fifo; echo opened > fifo_opened ) & fifo_writer=$!
"$make_swf" . "$(cat port.txt)" "$work/secret.fifo" || exit 1
convert -size 64x48 xc:'#FF0000' red.png
convert -size 64x48 xc:'#0000FF' blue.png
head -c 64 /dev/zero > control.bin
# Mode 2 on 1024 x 768 puts a 550 x 400 movie in a 551 x 401 panel at 237,184.
pack() {  # pack NAME SECONDS ITEMS-JSON [EXIT-ON-MOUSE-MOVE [EXIT-ON-BUTTON [SIZE-MODE]]]
  cat > "$1.json" <<JSON
{"header": {"secondsPerItem": $2, "sizeMode": ${6:-2}, "backgroundColor": "#00FF00",
            "backgroundColor2": "#00FF00", "gradientStyle": 1, "exitOnMouseMove": ${4:-false},
            "exitOnMouseButton": ${5:-false}, "exitOnKeyboard": false, "exitOnEscape": true},
 "strings": {"defaultEffects": []}, "flashControl": "control.bin", "items": $3}
JSON
  "$build/saver-pack" "$1.json" -o "$1.scr" --player "$build/saver" || exit 1
}
pack Ends 30 '[{"file": "stop.swf", "durationSeconds": 30}, "red.png"]'
pack Kept 5 '[{"file": "stop_cws.swf", "durationSeconds": -2}, "red.png"]'
pack Loops 30 '[{"file": "loop.swf", "durationSeconds": 6}, "red.png"]'
pack Killed 30 '[{"file": "loop.swf", "durationSeconds": 60}, "red.png"]'
pack Twice 3 '["red.png", {"file": "stop.swf", "durationSeconds": 0}, "blue.png"]'
pack Moves 30 '[{"file": "loop.swf", "durationSeconds": 60}, "red.png"]' true
pack Clicks 30 '[{"file": "loop.swf", "durationSeconds": 60}, "red.png"]' false true
# Button exit only: a forged "pointer left" would end it.
pack Box 30 '[{"file": "box.swf", "durationSeconds": 6}, "red.png"]' false true
# A host that never answers.
printf '#!/bin/sh\nexec sleep 60\n' > hang.sh; chmod +x hang.sh
# Transitions between the items, to read the show's smoothness while a killed
# host starts again.
cat > Restart.json <<JSON
{"header": {"secondsPerItem": 5, "sizeMode": 2, "backgroundColor": "#00FF00",
            "backgroundColor2": "#00FF00", "gradientStyle": 1, "exitOnMouseMove": false,
            "exitOnMouseButton": false, "exitOnKeyboard": false, "exitOnEscape": true},
 "strings": {"defaultEffects": [1]}, "flashControl": "control.bin",
 "items": [{"file": "loop.swf", "durationSeconds": 60}, "red.png",
           {"file": "stop.swf", "durationSeconds": 30}, "blue.png"]}
JSON
"$build/saver-pack" Restart.json -o Restart.scr --player "$build/saver" || exit 1
# Made as the README says (the build's tool, its own player), with a melody so
# that the media plug-in is loaded, and played from a folder of its own that
# holds a host and plug-ins someone left there.
ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1 tone.wav || exit 1
cat > Built.json <<JSON
{"header": {"secondsPerItem": 30, "sizeMode": 2, "backgroundColor": "#00FF00",
            "backgroundColor2": "#00FF00", "gradientStyle": 1, "exitOnMouseMove": false,
            "exitOnMouseButton": false, "exitOnKeyboard": false, "exitOnEscape": true},
 "strings": {"defaultEffects": []}, "flashControl": "control.bin",
 "items": [{"file": "stop.swf", "durationSeconds": 30}, "red.png"], "melodies": ["tone.wav"]}
JSON
mkdir elsewhere
"$build/saver-pack" Built.json -o elsewhere/Built.scr || exit 1
printf '#!/bin/sh\necho host run >> "%s"\nexec sleep 60\n' "$work/planted.log" > elsewhere/saver-flash
chmod +x elsewhere/saver-flash
cp "$planted" elsewhere/saver-media.so
cp "$planted" elsewhere/saver-metafile.so

# A presentation whose movie is stretched over the whole screen, bar included.
pack Stretched 30 '[{"file": "loop.swf", "durationSeconds": 60}, "red.png"]' false false 1
cp Twice.scr show.exe
cp Stretched.scr stretched.exe

cat > lib.sh <<SH
host_window=$host_window
SH
cat "$here/host_window_lib.sh" >> lib.sh
cat >> lib.sh <<'SH'
stage="32,128,192"; loop="192,64,32"; green="0,255,0"; red="255,0,0"; blue="0,0,255"
say() { if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1"; fi; }
running() { kill -0 "$1" 2>/dev/null; }
shot() { import -window root "$1"; }
pixel() {  # pixel FILE X Y -> "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r+0.5)],%[fx:int(255*p{$2,$3}.g+0.5)],%[fx:int(255*p{$2,$3}.b+0.5)]" info:
}
centre() { shot c.png; pixel c.png 512 384; }
# wait_for COLOUR SECONDS: until the panel's centre shows it; the seconds it took.
wait_for() {
  local start=$(date +%s.%N) now
  while :; do
    [ "$(centre)" = "$1" ] && { echo "$(date +%s.%N) - $start" | bc; return 0; }
    now=$(date +%s.%N)
    [ "$(echo "$now - $start > $2" | bc)" = 1 ] && return 1
    sleep 0.1
  done
}
ms() { date +%s%3N; }
# The time of the first trace line holding $2 in log $1, in ms since the
# player started.
logged() { awk -F'|' -v m="$2" 'index($2, m) { printf "%d", $1 * 1000; exit }' "$1"; }
play() {  # play SCR: starts it with its trace log; sets pid
  QT_LOGGING_RULES="saver.trace.debug=true" QT_MESSAGE_PATTERN="%{time process}|%{message}" \
    "./$1" /s 2> "$1.log" & pid=$!
}
host_of() { pgrep -P "$1" -x saver-flash; }
SH

run_in_x() {
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c "$1" 2>>stderr.txt | tee -a results.txt
}

run_in_x '. ./lib.sh
  play Ends.scr
  wait_for "$stage" 30 >/dev/null; say "the movie shows its stage colour in the panel" $?
  shot a.png
  in="$(pixel a.png 239 186) $(pixel a.png 785 582)"
  out="$(pixel a.png 234 384) $(pixel a.png 512 181) $(pixel a.png 790 384) $(pixel a.png 512 587)"
  [ "$in" = "$stage $stage" ]; say "the panel is 551 x 401 at 237,184 ($in)" $?
  [ "$out" = "$green $green $green $green" ]; say "the background shows around it ($out)" $?
  t=$(wait_for "$red" 10); say "the movie stopped after 2 s and the show moved on ($t s)" $?
  running $pid; say "the show goes on" $?
  seen=$(logged Ends.scr.log "Flash movie stopped"); closed=$(logged Ends.scr.log "Flash item closed")
  gap=$(( ${closed:-99999} - ${seen:-0} ))
  # One 100 ms watch period, with room for a loaded machine.
  [ -n "$seen" ] && [ $gap -ge 0 ] && [ $gap -le 250 ]
  say "the tick closes the movie within a watch period of its end being seen ($gap ms)" $?
  kill $pid'

run_in_x '. ./lib.sh
  play Kept.scr
  wait_for "$stage" 30 >/dev/null; say "a CWS movie plays" $?
  sleep 4
  xdotool mousemove 512 384 click 3; sleep 1.5
  shot k.png
  c="$(pixel k.png 512 384) $(pixel k.png 560 420) $(pixel k.png 620 470) $(pixel k.png 700 560)"
  [ "$c" = "$stage $stage $stage $stage" ]
  say "with durationSeconds -2 the stopped movie stays, and a right click opens no menu ($c)" $?
  kill $pid'

run_in_x '. ./lib.sh
  play Loops.scr; t0=$(ms)
  wait_for "$loop" 30 >/dev/null; say "the looping movie plays" $?
  sleep 2.5; [ "$(centre)" = "$loop" ]; say "it does not end by itself" $?
  wait_for "$red" 15 >/dev/null; r=$?; t=$(( $(ms) - t0 ))
  [ $r -eq 0 ] && [ $t -ge 5500 ]; say "it ends with its 6 s slide time (${t} ms after start)" $?
  kill $pid'

run_in_x '. ./lib.sh
  play Killed.scr
  wait_for "$loop" 30 >/dev/null; say "the movie plays" $?
  h=$(host_of $pid); kill -9 $h
  t=$(wait_for "$red" 5); say "with its host killed the show goes on with the next item ($t s)" $?
  running $pid; say "the player runs on" $?
  kill $pid'

run_in_x '. ./lib.sh
  play Twice.scr
  seq=""; last=""; end=$(( $(date +%s) + 60 ))
  while [ $(date +%s) -lt $end ]; do
    c=$(centre)
    case "$c" in "$red") k=R;; "$stage") k=F;; "$blue") k=B;; *) k="";; esac
    if [ -n "$k" ] && [ "$k" != "$last" ]; then seq="$seq$k"; last=$k; fi
    case "$seq" in *RFBRFB*) break;; esac
    sleep 0.2
  done
  case "$seq" in *RFBRFB*) r=0;; *) r=1;; esac
  say "picture, Flash, picture plays through twice ($seq)" $r
  h=$(host_of $pid)
  kill -TERM $pid; sleep 3
  running $pid; [ $? -ne 0 ]; say "SIGTERM ends the player" $?
  [ -n "$h" ] && ! running $h; say "and its Flash host ($h)" $?'

run_in_x '. ./lib.sh
  xdotool mousemove 512 384; play Moves.scr
  wait_for "$loop" 30 >/dev/null; say "with exitOnMouseMove on the movie plays" $?
  running $pid; say "and the show waits for a move" $?
  xdotool mousemove 530 400; sleep 0.2; xdotool mousemove 560 430
  for i in $(seq 30); do running $pid || break; sleep 0.1; done
  running $pid; [ $? -ne 0 ]; say "a move over the movie goes through to the player and ends the show" $?'

# With exitOnMouseMove off the movie takes the pointer; the player still sees
# what it took, as a message hook would.
run_in_x '. ./lib.sh
  xdotool mousemove 512 384; play Clicks.scr
  wait_for "$loop" 30 >/dev/null; xdotool mousemove 540 400; sleep 0.5
  running $pid; say "with only button exit a move over the movie keeps the show" $?
  xdotool click 1
  for i in $(seq 30); do running $pid || break; sleep 0.1; done
  running $pid; [ $? -ne 0 ]; say "a click on the movie ends the show" $?'

run_in_x '. ./lib.sh
  xdotool mousemove 512 384; ./stretched.exe /s 2>/dev/null & pid=$!
  wait_for "$loop" 30 >/dev/null; say "a presentation stretches the movie over the screen" $?
  xdotool mousemove 530 400; sleep 0.2; xdotool mousemove 540 410; sleep 0.8
  shot bar.png; b="$(pixel bar.png 450 727) $(pixel bar.png 512 712)"
  [ "$b" = "212,208,200 212,208,200" ]; say "a move over the movie brings up the bar above it ($b)" $?
  kill $pid'

# The show in a hack's window (300 x 200 at 100,100) and as a presentation.
run_in_x '. ./lib.sh
  open_host
  QT_LOGGING_RULES="saver.trace.debug=true" QT_MESSAGE_PATTERN="%{time process}|%{message}" \
    XSCREENSAVER_WINDOW=$hostid ./Twice.scr 2> hack.log & pid=$!
  for i in $(seq 300); do grep -q "First Flash frame" hack.log && break; sleep 0.1; done
  sleep 0.5; shot h.png
  box=$(convert h.png -fill black +opaque "rgb($stage)" -trim -format "%w %h %X %Y" info:)
  set -- $box
  [ "$#" -eq 4 ] && [ $3 -ge 100 ] && [ $4 -ge 100 ] && [ $(($3 + $1)) -le 400 ] && [ $(($4 + $2)) -le 300 ] &&
    [ $1 -ge 200 ] && [ "$(pixel h.png 250 200)" = "$stage" ]
  say "a hack shows the movie inside its window and only there (${box// /,})" $?
  kill $pid; close_host'

run_in_x '. ./lib.sh
  xdotool mousemove 512 384; ./show.exe /s 2>/dev/null & pid=$!
  seq=""; last=""; end=$(( $(date +%s) + 60 ))
  while [ $(date +%s) -lt $end ]; do
    case "$(centre)" in "$red") k=R;; "$stage") k=F;; "$blue") k=B;; *) k="";; esac
    if [ -n "$k" ] && [ "$k" != "$last" ]; then seq="$seq$k"; last=$k; fi
    case "$seq" in *RFBR*) break;; esac
    sleep 0.2
  done
  case "$seq" in *RFBR*) r=0;; *) r=1;; esac
  say "a presentation plays its Flash item and moves on at its end ($seq)" $r
  kill $pid'

run_in_x '. ./lib.sh
  play Box.scr
  wait_for "$loop" 30 >/dev/null; say "a movie that tries to leave its box still plays" $?
  sleep 2; running $pid; say "a forged control line from the movie changes nothing" $?
  t=$(wait_for "$red" 15); say "the movie ends with its slide time and the show goes on ($t s)" $?
  kill $pid'
[ ! -e fifo_opened ]; r=$?
if [ $r -eq 0 ]; then echo "ok: the movie could not open a local file"; else echo "FAILED: the movie opened a local file"; fi | tee -a results.txt
[ ! -s connections.log ]; r=$?
if [ $r -eq 0 ]; then echo "ok: nothing reached 127.0.0.1 (http, ws, XMLSocket)"; else echo "FAILED: $(wc -l < connections.log) connections reached 127.0.0.1"; fi | tee -a results.txt

run_in_x '. ./lib.sh
  cd elsewhere
  PLANTED_MARK='"$work/planted.log"' PATH="$PWD:$PATH" env -u SAVER_FLASH_HOST ./Built.scr /s 2>/dev/null & pid=$!
  cd ..
  wait_for "$stage" 30 >/dev/null; say "a show made from the build finds the build'"'"'s host from another folder" $?
  sleep 1; kill $pid
  [ ! -e '"$work/planted.log"' ]; say "a host and plug-ins beside the show (and on PATH) are never run or loaded" $?'

run_in_x '. ./lib.sh
  SAVER_FLASH_HOST=$PWD/hang.sh ./Ends.scr /s 2>/dev/null & pid=$!; t0=$(ms)
  until xdotool search --name "^Screen Saver\$" >/dev/null 2>&1; do
    [ $(( $(ms) - t0 )) -gt 20000 ] && break; sleep 0.1
  done
  t=$(( $(ms) - t0 ))
  [ $t -le 10000 ]; say "a host that never answers is given up with the message in $t ms" $?
  ! pgrep -P $pid -x sleep >/dev/null; say "and is ended" $?
  kill $pid'

run_in_x '. ./lib.sh
  SAVER_FRAME_LOG=$PWD/restart.frames; export SAVER_FRAME_LOG
  play Restart.scr
  wait_for "$loop" 30 >/dev/null; say "the movie plays" $?
  sleep 0.5; kill -9 $(host_of $pid)
  wait_for "$red" 10 >/dev/null; say "with its host killed the show goes on" $?
  wait_for "$stage" 15 >/dev/null; say "the next Flash item plays on the host started again" $?
  kill $pid
  # What the UI thread spent on the restart, the transition that ran while
  # the host started again, and the next Flash item from its tick to its
  # load. A start on the UI thread costs 1.5 s or more. Frames here are 9 ms
  # apart; with the screenshots above and both cores busy, gaps of up to
  # 70 ms were seen in any transition, hence the bound of 250 ms there.
  at() { awk -F"|" -v m="$1" -v n="$2" "index(\$2, m) { if (++k == n) { printf \"%d\", \$1 * 1000; exit } }" Restart.scr.log; }
  r0=$(at "Flash host restarting" 1); r1=$(at "Flash host restart under way" 1)
  d=$(( ${r1:-99999} - ${r0:-0} ))
  [ -n "$r0" ] && [ $d -le 17 ]; say "starting the host again kept the UI thread $d ms, under a frame interval" $?
  gap=$(head -1 restart.frames | sed -n "s/.*\"max_ms\":\([0-9.]*\).*/\1/p")
  [ -n "$gap" ] && [ "$(echo "$gap <= 250" | bc)" = 1 ]
  say "no frame of the transition waited for the host (longest gap ${gap} ms)" $?
  s=$(at "Flash item starting" 2); l=$(at "Flash movie loading" 2)
  d=$(( ${l:-99999} - ${s:-0} ))
  [ -n "$s" ] && [ $d -le 50 ]; say "the next Flash item waited for no host start ($d ms from its tick to its load)" $?'

kill $listener 2>/dev/null
kill $fifo_writer 2>/dev/null

failed=$(grep -c '^FAILED' results.txt)
passed=$(grep -c '^ok' results.txt)
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -eq 41 ]
