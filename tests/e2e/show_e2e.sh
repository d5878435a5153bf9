#!/usr/bin/env bash
# End-to-end: the real player under Xvfb, driven with xdotool, checked by
# screenshots and by whether the process is still running.
# Usage: show_e2e.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
self=$(realpath "$0")  # read again at the end, from another folder
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

cd "$work"
convert -size 64x48 xc:'#FF0000' red.png
convert -size 160x120 xc:'#FFFF00' preview.bmp
convert -size 200x150 xc:'#0000FF' host.png
convert -size 200x150 xc:'#FF0000' picture.png
convert -size 40x30 xc:'#0000FF' logo.png
cat > composed.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 2, "backgroundColor": "#00FF00",
            "backgroundColor2": "#00FF00", "gradientStyle": 1,
            "logoPosition": 0, "logoMarginX": 10, "logoMarginY": 10},
 "logo": "logo.png",
 "items": [{"file": "picture.png", "captionText": "HELLO", "captionFontSize": 20,
            "captionColor": "#000000", "captionBackColor": "#FFFF00", "captionPosition": 3,
            "captionMarginX": 20, "captionMarginY": 20}]}
JSON
cat > all.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1}, "items": ["red.png"], "previewImage": "preview.bmp"}
JSON
cat > esc.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1, "exitOnMouseMove": false, "exitOnMouseButton": false,
            "exitOnKeyboard": false, "exitOnEscape": true}, "items": ["red.png"]}
JSON
"$build/saver-pack" all.json -o All.scr --player "$build/saver" || exit 1
"$build/saver-pack" esc.json -o Esc.scr --player "$build/saver" || exit 1
"$build/saver-pack" composed.json -o Composed.scr --player "$build/saver" || exit 1
# From the (black) desktop, the picture slides in from the left over 640 frames.
cat > slide.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1, "startOnDesktop": true, "effectSpeed": 1},
 "strings": {"defaultEffects": [5]}, "items": ["red.png", "picture.png"]}
JSON
"$build/saver-pack" slide.json -o Slide.scr --player "$build/saver" || exit 1
# A presentation of two pictures without transitions: red, then blue.
convert -size 64x48 xc:'#0000FF' blue.png
cat > pres.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1}, "strings": {"defaultEffects": []},
 "items": ["red.png", "blue.png"]}
JSON
"$build/saver-pack" pres.json -o Pres.scr --player "$build/saver" || exit 1
cp Pres.scr show.exe

# Runs one scenario inside its own X server; the scenario's own checks print
# "ok:"/"FAILED:" lines, collected below.
run_in_x() {  # run_in_x SCRIPT [EXTRA-SERVER-ARGS]
  xvfb-run -a -s "-screen 0 640x480x24 ${2:-}" bash -c "$1" 2>>stderr.txt | tee -a results.txt
}

# Helpers for the scenarios (xvfb-run's shell passes no exported functions).
cat > lib.sh <<'SH'
say() { if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1"; fi; }
start() { "$@" & pid=$!; sleep 2; }
running() { kill -0 "$1" 2>/dev/null; }
pixel() {  # pixel FILE X Y -> "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
SH

run_in_x '. ./lib.sh
  xdotool mousemove 320 240; start ./All.scr /s
  import -window root full.png
  c=$(pixel full.png 320 240); d=$(pixel full.png 0 0); e=$(pixel full.png 639 479)
  [ "$c,$d,$e" = "255,0,0,255,0,0,255,0,0" ]; say "the picture fills the screen ($c $d $e)" $?
  xdotool mousemove 325 245; sleep 0.7
  running $pid; say "a 5-pixel move keeps the show" $?
  xdotool mousemove 326 240; sleep 1
  running $pid; [ $? -ne 0 ]; say "a 6-pixel move ends the show" $?
  wait $pid; say "the show ends with code 0" $?'

run_in_x '. ./lib.sh
  xdotool mousemove 320 240; start ./Esc.scr /s
  xdotool key a; sleep 0.5; xdotool mousemove 400 400; sleep 0.5
  running $pid; say "with only Esc, a key and a move keep the show" $?
  xdotool key Escape; sleep 1
  running $pid; [ $? -ne 0 ]; say "Esc ends the show" $?'

run_in_x '. ./lib.sh
  display -geometry +100+100 -title host host.png & host=$!; sleep 1.5
  id=$(xdotool search --name host | head -1)
  start ./All.scr /p "$id"
  import -window root preview.png
  p=$(pixel preview.png 200 175); q=$(pixel preview.png 20 20)
  [ "$p" = "255,255,0" ] && [ "$q" != "255,255,0" ]
  say "/p draws the preview picture inside the host window only ($p, outside $q)" $?
  running $pid; say "the preview keeps running" $?
  kill $pid $host 2>/dev/null'

run_in_x '. ./lib.sh
  xdotool mousemove 320 240; start ./show.exe /c
  import -window root exe.png
  c=$(pixel exe.png 320 240)
  [ "$c" = "255,0,0" ]; say "show.exe ignores /c and plays ($c)" $?
  xdotool key a; xdotool mousemove 500 100; sleep 0.7
  running $pid; say "a presentation ignores keys and moves" $?
  xdotool key Escape; sleep 1
  running $pid; [ $? -ne 0 ]; say "Esc ends the presentation" $?'

# The bar: 193 x 41, centred, its bottom 20 pixels above the screen's.
run_in_x '. ./lib.sh
  xdotool mousemove 320 240; start ./show.exe /s
  xdotool mousemove 330 250; sleep 0.7
  import -window root bar.png
  [ -n "${E2E_SHOTS:-}" ] && cp bar.png "$E2E_SHOTS/"
  in=$(pixel bar.png 226 422); above=$(pixel bar.png 320 410); pic=$(pixel bar.png 320 240)
  [ "$in" != "255,0,0" ] && [ "$above" = "255,0,0" ] && [ "$pic" = "255,0,0" ]
  say "a mouse move brings up the bar over the picture (bar $in, above it $above)" $?
  xdotool mousemove 356 439 click 1; sleep 1
  import -window root next.png
  c=$(pixel next.png 320 240)
  [ "$c" = "0,0,255" ]; say "the Next button on the bar shows the next picture ($c)" $?
  xdotool mousemove 100 100 click 1; sleep 1
  import -window root click.png
  c=$(pixel click.png 320 240)
  [ "$c" = "255,0,0" ]; say "a left click off the bar steps on ($c)" $?
  running $pid; say "the presentation keeps running" $?
  xdotool key Escape; sleep 1
  running $pid; [ $? -ne 0 ]; say "Esc ends the presentation from the bar" $?'

run_in_x '. ./lib.sh
  start ./Composed.scr /s
  import -window root composed.png
  bg=$(pixel composed.png 600 20); pic=$(pixel composed.png 320 240)
  logo=$(pixel composed.png 30 25); box=$(pixel composed.png 21 458)
  [ "$bg" = "0,255,0" ]; say "the background shows its colour ($bg)" $?
  [ "$pic" = "255,0,0" ]; say "the picture is centred at its own size ($pic)" $?
  [ "$logo" = "0,0,255" ]; say "the logo sits at its anchor ($logo)" $?
  [ "$box" = "255,255,0" ]; say "the caption box lies bottom left ($box)" $?
  [ "$(pixel composed.png 219 240)" = "0,255,0" ] && [ "$(pixel composed.png 220 240)" = "255,0,0" ]
  say "the picture starts exactly where its placement says" $?
  kill $pid'

run_in_x '. ./lib.sh
  SAVER_FRAME_LOG=$PWD/frames.log ./Slide.scr /s & pid=$!; sleep 2.5
  import -window root mid.png
  left=$(pixel mid.png 3 240); right=$(pixel mid.png 636 240)
  [ "$left" = "255,0,0" ] && [ "$right" = "0,0,0" ]
  say "mid-transition the new picture covers the left and the desktop the right ($left | $right)" $?
  sleep 9; import -window root end.png
  a=$(pixel end.png 3 240); b=$(pixel end.png 636 240); c=$(pixel end.png 320 10)
  [ "$a,$b,$c" = "255,0,0,255,0,0,255,0,0" ]; say "after the transition only the new picture shows" $?
  grep -q "\"effect\":5,\"frames\":640,\"presented\":[1-9]" frames.log
  say "the frame log records the transition" $?
  kill $pid' "-br"

passes=$(grep -c '^ok:' results.txt)
failures=$(grep -c '^FAILED:' results.txt)
[ "$failures" -eq 0 ] || grep -v XDG_RUNTIME_DIR stderr.txt
echo "$passes passed, $failures failed"
# Every scenario prints all its lines (one per check, each a line that says
# its result); a scenario that died early must not pass.
[ "$failures" -eq 0 ] && [ "$passes" -eq "$(grep -c '^  .*say "' "$self")" ]
