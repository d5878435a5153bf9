#!/usr/bin/env bash
# End-to-end: the media libraries are mapped only by a show that plays
# something. A show of one picture never loads them, not even after its
# first picture; the same show with a melody loads them.
# Usage: media_maps_e2e.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
cd "$work"

convert -size 64x48 xc:'#FF0000' red.png || exit 1
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=20" -ac 1 -ar 22050 tone.wav || exit 1
cat > silent.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1}, "items": ["red.png"]}
JSON
cat > music.json <<'JSON'
{"header": {"secondsPerItem": 30, "sizeMode": 1}, "items": ["red.png"], "melodies": ["tone.wav"]}
JSON
"$build/saver-pack" silent.json -o Silent.scr --player "$build/saver" || exit 1
"$build/saver-pack" music.json -o Music.scr --player "$build/saver" || exit 1

cat > scenario.sh <<'SH'
# maps SCREENSAVER: the media libraries it has mapped two seconds after its
# first picture, one name a line ("none" when there are none).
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
    found=$(grep -oE 'libmpv[^ ]*|libfluidsynth[^ ]*|saver-media\.so' "/proc/$pid/maps" | sort -u)
    echo "${found:-none}"
  fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
silent=$(maps Silent.scr)
music=$(maps Music.scr)
if [ "$silent" = none ]; then echo "ok: a silent show maps no media library"; else echo "FAILED: a silent show maps: $silent"; fi
if echo "$music" | grep -q libmpv && echo "$music" | grep -q saver-media; then
  echo "ok: a show with music loads the media plug-in"
else
  echo "FAILED: a show with music maps: $music"
fi
SH
xvfb-run -a -s "-screen 0 640x480x24" bash scenario.sh | tee results.txt
grep -q "^ok: a silent" results.txt && grep -q "^ok: a show with music" results.txt
