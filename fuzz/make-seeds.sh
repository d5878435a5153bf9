#!/usr/bin/env bash
# Writes a seed corpus of small packages with the package tool.
set -euo pipefail
tool=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c 300 /dev/urandom > "$work/a.jpg"
printf 'small picture bytes' > "$work/b.png"
printf 'mask' > "$work/m.bmp"
printf 'sound' > "$work/s.wav"
printf 'melody' > "$work/t.mid"
printf 'logo' > "$work/logo.gif"
printf 'background' > "$work/bg.bmp"
cat > "$work/full.json" <<'JSON'
{"strings": {"title": "Seed", "translationTable": "Screen Saver\r\nClose=Zu"},
 "logo": "logo.gif", "background": "bg.bmp", "exitBanner": "b.png", "previewImage": "m.bmp",
 "items": ["a.jpg", {"file": "b.png", "packed": false, "maskIndex": 0, "soundIndex": 0,
           "captionText": "Hello"}],
 "masks": ["m.bmp"], "sounds": ["s.wav"], "melodies": ["t.mid", {"file": "t.mid", "packed": false}]}
JSON
echo '{"items": ["b.png"]}' > "$work/one.json"
echo '{}' > "$work/empty.json"
for m in full one empty; do
  "$tool" "$work/$m.json" -o "$out/$m.pkg" --package-only
done
