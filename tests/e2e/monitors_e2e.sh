#!/usr/bin/env bash
# End-to-end over several monitors: three RandR monitors on one X screen with
# a cyan root window; no monitor may show the root during the show, whatever
# comes and goes.
# Usage: monitors_e2e.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
self=$(realpath "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

cd "$work"
for c in FF0000 00FF00 0000FF FFFF00; do convert -size 64x48 xc:"#$c" "c$c.png"; done
items='["cFF0000.png", "c00FF00.png", "c0000FF.png", "cFFFF00.png"]'
common='"secondsPerItem": 1, "sizeMode": 1, "backgroundColor": "#FF00FF", "backgroundColor2": "#FF00FF", "gradientStyle": 1'
echo "{\"header\": {$common}, \"strings\": {\"defaultEffects\": []}, \"items\": $items}" > dual.json
echo "{\"header\": {$common, \"disableDualMonitor\": true}, \"strings\": {\"defaultEffects\": []}, \"items\": $items}" > single.json
"$build/saver-pack" dual.json -o Dual.scr --player "$build/saver" || exit 1
"$build/saver-pack" single.json -o Single.scr --player "$build/saver" || exit 1

run_in_x() {  # run_in_x SCRIPT
  xvfb-run -a -s "-screen 0 960x480x24 -noreset" bash -c "$1" 2>>stderr.txt | tee -a results.txt
}

cat > lib.sh <<'SH'
say() { if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1"; fi; }
running() { kill -0 "$1" 2>/dev/null; }
# Three monitors side by side: A (the output's own), B and C.
three() {
  xrandr --setmonitor A 320/80x480/120+0+0 screen
  xrandr --setmonitor B 320/80x480/120+320+0 none
  xrandr --setmonitor C 320/80x480/120+640+0 none
  xsetroot -solid "#00FFFF"
}
# The colours at the middle of the three monitors, "r,g,b r,g,b r,g,b".
middles() {
  import -window root shot.png
  for x in 160 480 800; do
    convert shot.png -format "%[fx:int(255*p{$x,240}.r)],%[fx:int(255*p{$x,240}.g)],%[fx:int(255*p{$x,240}.b)] " info:
  done
}
# Screenshots until the middles match the pattern (grep -E), at most $2 s.
until_middles() {
  local end=$((SECONDS + ${2:-10}))
  while [ $SECONDS -lt $end ]; do
    m=$(middles); echo "$m" >> seen.txt
    echo "$m" | grep -Eq "$1" && return 0
    sleep 0.2
  done
  return 1
}
# Until monitor N (1-3) shows another item than it did in the middles $2.
until_other() {
  local was; was=$(echo "$2" | cut -d" " -f"$1")
  local end=$((SECONDS + 6))
  while [ $SECONDS -lt $end ]; do
    m=$(middles); echo "$m" >> seen.txt
    now=$(echo "$m" | cut -d" " -f"$1")
    [ "$now" != "$was" ] && echo "$now" | grep -Eq "^($R|$G|$B|$Y)$" && return 0
    sleep 0.2
  done
  return 1
}
no_root() { ! grep -q "0,255,255" seen.txt; }
SH

R=255,0,0; G=0,255,0; B=0,0,255; Y=255,255,0; M=255,0,255
cat >> lib.sh <<SH
R=$R; G=$G; B=$B; Y=$Y; M=$M
SH

run_in_x '. ./lib.sh
  three; : > seen.txt
  ./Dual.scr /s & pid=$!
  until_middles "^$R $R $R $"; say "the first picture covers all three monitors" $?
  : > seen.txt
  until_middles "^$R $G $R $"; say "the second item goes to the second monitor" $?
  until_middles "^$R $G $B $"; say "the third item goes to the third monitor" $?
  until_middles "^$Y $G $B $" && until_middles "^$Y $R $B $"; say "the next ones go round again" $?
  no_root; say "no monitor shows the desktop" $?
  xrandr --delmonitor C; sleep 1
  running $pid; say "a monitor removed mid-show: the show goes on" $?
  before=$(middles)
  until_other 1 "$before" && until_other 2 "$before"
  say "the items go round the two left ($before -> $(tail -1 seen.txt))" $?
  xrandr --setmonitor C 320/80x480/120+640+0 none; sleep 1; : > seen.txt
  until_middles " ($M|$R|$G|$B) $" 4; say "a monitor added gets a window at once ($(tail -1 seen.txt))" $?
  until_middles " ($R|$G|$B) $" 8; say "and joins the turns" $?
  no_root; say "no monitor shows the desktop after the changes" $?
  kill $pid; wait $pid; say "the show still ends cleanly" $?'

run_in_x '. ./lib.sh
  three; : > seen.txt
  ./Single.scr /s & pid=$!
  until_middles "^$R $M $M $"; say "without dual-monitor support the others show the background" $?
  : > seen.txt
  until_middles "^$G $M $M $"; say "and the items stay on the first" $?
  no_root; say "no monitor shows the desktop" $?
  kill $pid'

# Two monitors of different sizes: a stretched picture reaches the far
# corners of each, placed by its own monitor.
run_in_x '. ./lib.sh
  xrandr --setmonitor A 600/150x480/120+0+0 screen; xrandr --setmonitor B 360/90x300/75+600+0 none
  xsetroot -solid "#00FFFF"
  ./Dual.scr /s & pid=$!; sleep 2.5
  import -window root sizes.png
  px() { convert sizes.png -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
  a=$(px 1 1); b=$(px 598 478); c=$(px 601 1); d=$(px 958 298); e=$(px 800 400)
  [ "$a" != "0,255,255" ] && [ "$a" = "$b" ] && [ "$c" != "0,255,255" ] && [ "$c" = "$d" ]
  say "each monitor is filled at its own size ($a $b | $c $d)" $?
  [ "$e" = "0,255,255" ]; say "below the smaller monitor the root stays ($e)" $?
  kill $pid'

passes=$(grep -c '^ok:' results.txt)
failures=$(grep -c '^FAILED:' results.txt)
[ "$failures" -eq 0 ] || grep -v "ALSA\|XDG_RUNTIME" stderr.txt | tail -20
echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ] && [ "$passes" -eq "$(grep -c '^  .*say "' "$self")" ]
