#!/usr/bin/env bash
# End-to-end: the libraries of a plug-in are mapped only by a show that
# needs them. A show of one picture loads neither the media nor the
# metafile plug-in, not even after its first picture; the same show with a
# melody loads the media one only, and a show of one WMF picture the
# metafile one only, and shows the picture.
# Usage: media_maps_e2e.sh BUILD_DIR TEST_METAFILES_PROGRAM
set -uo pipefail
build=$(cd "$1" && pwd)
metafiles=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
cd "$work"

convert -size 64x48 xc:'#FF0000' red.png || exit 1
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=20" -ac 1 -ar 22050 tone.wav || exit 1
# placeable.wmf: 120 x 80, red, with a blue triangle (10,10) (100,20) (60,70).
mkdir wmf emf && "$metafiles" wmf emf && cp wmf/placeable.wmf . || exit 1
cat > silent.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1}, "items": ["red.png"]}
JSON
cat > music.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1}, "items": ["red.png"], "melodies": ["tone.wav"]}
JSON
cat > metafile.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1}, "items": ["placeable.wmf"]}
JSON
for show in silent music metafile; do
  "$build/saver-pack" $show.json -o $show.scr --player "$build/saver" || exit 1
done

cat > scenario.sh <<'SH'
# maps SCREENSAVER: the plug-ins' libraries it has mapped two seconds after
# its first picture, one name a line ("none" when there are none); the
# screen then is in SCREENSAVER.png.
maps() {
  QT_LOGGING_RULES="saver.trace.debug=true" "./$1" /s 2> "$1.log" &
  pid=$!
  for _ in $(seq 200); do
    grep -q "First picture on screen" "$1.log" && break
    sleep 0.1
  done
  if ! grep -q "First picture on screen" "$1.log"; then
    echo "no-picture"
  else
    sleep 2
    import -window root "$1.png"
    found=$(grep -oE 'lib(mpv|fluidsynth|wmf|wmflite|emf2svg|uemf|Qt6Svg)[.-][^ ]*|saver-(media|metafile)\.so' \
      "/proc/$pid/maps" | sort -u)
    echo "${found:-none}"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
pixel() {  # pixel FILE X Y -> "r,g,b"
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
metafile_libs='libwmf|libemf2svg|libuemf|libQt6Svg|saver-metafile'
silent=$(maps silent.scr)
music=$(maps music.scr)
metafile=$(maps metafile.scr)
if [ "$silent" = none ]; then echo "ok: a silent show maps no plug-in library"; else echo "FAILED: a silent show maps: $silent"; fi
if echo "$music" | grep -q libmpv && echo "$music" | grep -q saver-media &&
   ! echo "$music" | grep -qE "$metafile_libs"; then
  echo "ok: a show with music loads the media plug-in only"
else
  echo "FAILED: a show with music maps: $music"
fi
if echo "$metafile" | grep -q saver-metafile && echo "$metafile" | grep -q libwmf &&
   echo "$metafile" | grep -q libQt6Svg && ! echo "$metafile" | grep -qE 'libmpv|saver-media'; then
  echo "ok: a show of a WMF picture loads the metafile plug-in only"
else
  echo "FAILED: a show of a WMF picture maps: $metafile"
fi
# Stretched over 640 x 480: the triangle's middle (57, 33) and the
# rectangle's corner (110, 75) of the drawing.
if [ -f metafile.scr.png ]; then
  inside=$(pixel metafile.scr.png 302 200); corner=$(pixel metafile.scr.png 587 450)
else
  inside=none; corner=none
fi
if [ "$inside $corner" = "0,0,255 255,0,0" ]; then
  echo "ok: the WMF picture is on screen"
else
  echo "FAILED: the WMF picture is not on screen (triangle $inside, rectangle $corner)"
fi
SH
xvfb-run -a -s "-screen 0 640x480x24" bash scenario.sh | tee results.txt
! grep -q "^FAILED" results.txt && [ "$(grep -c '^ok:' results.txt)" -eq 4 ]
