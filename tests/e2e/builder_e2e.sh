#!/usr/bin/env bash
# End-to-end: saver-builder under Xvfb previews its show with the real
# player playing it in the window's preview area; closing the window ends
# the preview. Keeps a screenshot of the window in BUILD_DIR/tests/artifacts.
# Usage: builder_e2e.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$build/tests/artifacts"

cd "$work"
convert -size 64x48 xc:'#00FF00' green.png
convert -size 64x48 xc:'#0000FF' blue.png
cat > show.json <<'JSON'
{"header": {"secondsPerItem": 3, "sizeMode": 1}, "strings": {"defaultEffects": []},
 "items": ["green.png", "blue.png"]}
JSON

cat > scenario.sh <<'SH'
say() { if [ "$2" -eq 0 ]; then echo "ok: $1"; else echo "FAILED: $1"; fi; }
pixel() {  # pixel FILE X Y -> "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
SAVER_BUILDER_GEOMETRY=1 "$BUILD/saver-builder" show.json 2>builder.err & pid=$!
# The preview is written a moment after the project opens, then played.
area=""
for i in $(seq 100); do
  area=$(grep '^preview area' builder.err | tail -1)
  [ -n "$area" ] && break; sleep 0.1
done
set -- $area; x=$3; y=$4; w=$5; h=$6
[ -n "$area" ]; say "the builder starts a preview (${area:-none})" $?
inside=""; outside=""
for i in $(seq 50); do
  import -window root shot.png
  inside="$(pixel shot.png $((x + 2)) $((y + 2))) $(pixel shot.png $((x + w / 2)) $((y + h / 2))) $(pixel shot.png $((x + w - 3)) $((y + h - 3)))"
  outside=$(pixel shot.png $((x - 3)) $((y + h / 2)))
  [ "$inside" = "0,255,0 0,255,0 0,255,0" ] && break; sleep 0.2
done
[ "$inside" = "0,255,0 0,255,0 0,255,0" ] && [ "$outside" != "0,255,0" ]
say "the player draws the first picture into the preview area only ($inside, beside it $outside)" $?
id=$(xdotool search --name "Screensaver Builder" | head -1)
import -window "$id" "$ARTIFACTS/builder.png"
# The show runs in the preview: the second item follows the first.
for i in $(seq 50); do
  import -window root shot.png
  inside=$(pixel shot.png $((x + w / 2)) $((y + h / 2)))
  [ "$inside" = "0,0,255" ] && break; sleep 0.2
done
[ "$inside" = "0,0,255" ]; say "the show goes on to its second item in the preview ($inside)" $?
players=$(pgrep -P $pid)
[ -n "$players" ]; say "the preview runs as the builder's child" $?
# Keys go to the window under the pointer inside the focused one: off the
# player's window in the preview area, onto the builder's own.
xdotool mousemove 5 5
xdotool windowfocus --sync "$id" key ctrl+q
for i in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null; [ $? -ne 0 ]; say "Ctrl+Q closes the builder" $?
left=""
for p in $players; do kill -0 "$p" 2>/dev/null && left="$left $p"; done
[ -z "$left" ]; say "closing the window ends the preview (left:${left:-none})" $?
kill $pid $left 2>/dev/null
SH

BUILD="$build" ARTIFACTS="$build/tests/artifacts" \
  xvfb-run -a -s "-screen 0 1024x768x24" bash scenario.sh 2>>stderr.txt | tee results.txt
passes=$(grep -c '^ok:' results.txt)
failures=$(grep -c '^FAILED:' results.txt)
[ "$failures" -eq 0 ] || { grep -v XDG_RUNTIME_DIR stderr.txt; cat builder.err; }
echo "$passes passed, $failures failed"
# A scenario that died early must not pass.
[ "$failures" -eq 0 ] && [ "$passes" -eq "$(grep -c 'say "' scenario.sh)" ]
