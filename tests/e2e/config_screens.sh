#!/usr/bin/env bash
# Screenshots of the configuration panel under Xvfb: every tab, the about
# box and the playlist editor, for a look at the layout with this machine's
# fonts. Usage: config_screens.sh BUILD_DIR OUT_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

cd "$work"
convert -size 64x48 xc:'#3060C0' blue.png
convert -size 470x62 gradient:'#203080-#60A0E0' -fill white -pointsize 24 -gravity center \
  -annotate 0 'Configuration banner' banner.png
printf 'RIFF\x24\0\0\0WAVEfmt ' > tune.wav
cat > show.json <<'JSON'
{"header": {"secondsPerItem": 7, "allowCustomPlaylist": true, "exitOnMouseMove": true,
            "exitOnEscape": true},
 "strings": {"title": "Ocean Views", "websiteUrl": "www.example.com",
             "aboutText": "Pictures of the sea, gathered over many summers along the coast. Enjoy the calm.",
             "bannerUrl": "https://example.com/banner"},
 "configBanner": "banner.png",
 "items": ["blue.png"], "melodies": ["tune.wav", "tune.wav"]}
JSON
"$build/saver-pack" show.json -o Show.scr --player "$build/saver" || exit 1
mkdir -p "$XDG_CONFIG_HOME/Quillmoor"
printf '[PlayList]\nitem0=/music/First song.mp3\nitem1=/music/Second song.wav\n' \
  > "$XDG_CONFIG_HOME/Quillmoor/Ocean Views.ini"

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  ./Show.scr /c & pid=$!
  sleep 2
  id=$(xdotool search --onlyvisible --name "Ocean Views" | head -1)
  eval $(xdotool getwindowgeometry --shell "$id")
  click() { xdotool mousemove $((X + $1)) $((Y + $2)) click 1; sleep 0.6; }
  # The tabs: 76 pixels wide, the first at the page control'"'"'s left edge.
  names=(general position effects sound behavior)
  for i in 0 1 2 3 4; do
    click $((12 + 76 * i + 38)) $((69 + 7 + 10))
    [ $i -eq 2 ] && { click 120 160; sleep 0.5; }
    eval $(xdotool getwindowgeometry --shell "$id")
    import -window root -crop ${WIDTH}x${HEIGHT}+${X}+${Y} +repage "'"$out"'/tab-${names[$i]}.png"
  done
  click 459 109
  import -window root "'"$out"'/about.png"
  xdotool key Escape; sleep 0.5
  click 278 86
  click 307 220
  import -window root "'"$out"'/playlist.png"
  xdotool key Escape; sleep 0.5
  xdotool key Escape; sleep 1
  kill -0 $pid 2>/dev/null && { echo "FAILED: the panel is still open"; kill $pid; }
  wait $pid
'
ls "$out"
