#!/usr/bin/env bash
# The real player under Xvfb at 1920x1080 for a long run: all 120 effects
# at speed 10, one second per item, 16-megapixel photos, animated GIFs, a
# video, MP3 and MIDI music, the frame log on. Every 10 s it samples the
# player's resident memory, open descriptors, threads and the size of its
# scratch folder. Fails when any of them grows beyond noise after the first
# minute, when a transition stalls over 100 ms, when the player dies, or
# when its scratch folder outlives it. A stall counts only for its time
# beyond the machine's own pauses and beyond the load's: pause_probe, a
# real-time sleeper on each processor, notes when a virtual machine's host
# stopped running it (a sleeper nothing inside can delay wakes late only
# then); wait_probe notes how long each thread of the player and of its X
# server was ready to run while other processes held the processors.
# Writes build/soak/{samples.tsv,table.txt,soak.svg,frames.jsonl}.
# Usage: soak.sh BUILD_DIR [MINUTES]
# SOAK_OUT: another output folder (runs side by side); SOAK_NICE: the
# niceness of the player and its X server (below 0 they run ahead of the
# machine's other work, to tell the player's own stalls from the load's: a
# player waiting on a starved X server stalls as surely); SOAK_EFFECTS: the effects to run
# (comma-separated, all 120 by default), to chase one effect's stall;
# SOAK_STALL_MS: the longest gap between two frames that is no stall (100).
set -uo pipefail
build=$(cd "$1" && pwd)
minutes=${2:-30}
out=${SOAK_OUT:-$build/soak}
rm -rf "$out" && mkdir -p "$out/content" "$out/run"
chmod 700 "$out/run"
cd "$out/content" || exit 1

ff() { ffmpeg -v error -y "$@" || { echo "FAILED: ffmpeg $*"; exit 1; }; }
# 16 MP photos (4608 x 3456) from different generators, so neither the
# pictures nor their compressed sizes repeat.
ff -f lavfi -i testsrc2=size=4608x3456 -frames:v 1 -q:v 3 photo1.jpg
ff -f lavfi -i mandelbrot=size=4608x3456 -frames:v 1 -q:v 3 photo2.jpg
ff -f lavfi -i smptehdbars=size=4608x3456 -frames:v 1 -q:v 3 photo3.jpg
ff -f lavfi -i cellauto=size=4608x3456:rule=110 -frames:v 1 -q:v 3 photo4.jpg
ff -f lavfi -i testsrc=size=4608x3456 -frames:v 1 photo5.png
ff -f lavfi -i testsrc=size=320x240:rate=10:duration=2 anim1.gif
ff -f lavfi -i mandelbrot=size=400x300:rate=8 -t 2 anim2.gif
ff -f lavfi -i testsrc=size=640x360:rate=25:duration=3 -c:v mpeg4 clip.avi
ff -f lavfi -i sine=frequency=440:duration=20 -ac 1 -ar 22050 -b:a 32k song.mp3
# A format-0 MIDI file: one track, a scale of eight quarter notes.
{
  printf 'MThd\0\0\0\6\0\0\0\1\0\140MTrk\0\0\0\104'
  for n in 60 62 64 65 67 69 71 72; do
    printf "\\0\\220\\$(printf %o "$n")\\100\\140\\200\\$(printf %o "$n")\\0"
  done
  printf '\0\377\57\0'
} > tune.mid

effects=${SOAK_EFFECTS:-$(seq -s, 1 120)}
cat > soak.json <<JSON
{"header": {"secondsPerItem": 1, "effectSpeed": 10, "sizeMode": 2, "loopMusic": true},
 "strings": {"defaultEffects": [$effects]},
 "items": ["photo1.jpg", "anim1.gif", "photo2.jpg", "photo3.jpg", "clip.avi", "photo4.jpg",
           "anim2.gif", "photo5.png"],
 "melodies": ["song.mp3", "tune.mid"]}
JSON
"$build/saver-pack" soak.json -o "$out/Soak.scr" --player "$build/saver" >/dev/null || {
  echo "FAILED: saver-pack"; exit 1; }
largest=$(stat -c %s "$out"/content/* | sort -n | tail -1)

export XDG_RUNTIME_DIR=$out/run SAVER_FRAME_LOG=$out/frames.jsonl
export XDG_CONFIG_HOME=$out/config
echo "soak: $minutes min at 1920x1080, niceness ${SOAK_NICE:-0}, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/tests/pause_probe" $((minutes * 60 + 120)) >"$out/pauses.tsv" 2>"$out/probe.stderr" & probe=$!
nice -n "${SOAK_NICE:-0}" xvfb-run -a -s "-screen 0 1920x1080x24 -noreset +extension MIT-SHM" bash -c '
  out=$1 seconds=$2 build=$3
  "$out/Soak.scr" /s 2>"$out/player.stderr" & pid=$!
  # xvfb-run started the X server beside this shell.
  xserver=$(pgrep -P "$PPID" -x Xvfb | head -1)
  "$build/tests/wait_probe" $((seconds + 60)) player=$pid ${xserver:+xserver=$xserver} \
    >"$out/waits.tsv" 2>"$out/wait_probe.stderr" &
  printf "seconds\trss_kb\tfds\tthreads\tscratch_bytes\n" >"$out/samples.tsv"
  start=$(date +%s)
  while :; do
    now=$(( $(date +%s) - start ))
    [ -d /proc/$pid ] || { echo "FAILED: the player ended by itself after ${now} s"; exit 1; }
    rss=$(awk "/^VmRSS:/ {print \$2}" /proc/$pid/status)
    threads=$(awk "/^Threads:/ {print \$2}" /proc/$pid/status)
    fds=$(ls /proc/$pid/fd | wc -l)
    scratch=$(du -scb "$out"/run/saver-* 2>/dev/null | tail -1 | cut -f1); scratch=${scratch:-0}
    printf "%s\t%s\t%s\t%s\t%s\n" "$now" "$rss" "$fds" "$threads" "$scratch" >>"$out/samples.tsv"
    [ "$now" -ge "$seconds" ] && break
    sleep $(( 10 - ( $(date +%s) - start ) % 10 ))
  done
  kill -TERM $pid; wait $pid; rc=$?
  [ "$rc" -eq 0 ] || { echo "FAILED: the player ended with $rc on SIGTERM"; exit 1; }
  exit 0' soak "$out" $((minutes * 60)) "$build"
rc=$?
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
kill $probe 2>/dev/null; wait $probe; probed=$?
# Killed by us (143) it was watching; 2: no real-time priority here.
[ "$probed" -eq 143 ] || [ "$probed" -eq 0 ] || {
  echo "note: no witness of the machine's pauses ($(cat "$out/probe.stderr")): every stall counts"
  : >"$out/pauses.tsv"; }
# The sound server's client leaves its own folder there; ours are saver-*.
left=$(ls -d "$out"/run/saver-* 2>/dev/null)
[ -z "$left" ] || { echo "FAILED: scratch left behind: $left"; rc=1; }

# The table (one row a minute) and the plot.
awk -F'\t' 'NR > 1 && (NR == 2 || int($1 / 60) != shown) { shown = int($1 / 60)
  printf "%6d %10.1f %6d %8d %14d\n", shown, $2 / 1024, $3, $4, $5 }
  BEGIN { printf "%6s %10s %6s %8s %14s\n", "minute", "RSS MiB", "fds", "threads", "scratch bytes" }' \
  "$out/samples.tsv" >"$out/table.txt"
cat "$out/table.txt"
awk -F'\t' -v title="soak: $minutes min" '
  NR > 1 { n++; t[n] = $1; for (k = 2; k <= 5; k++) { v[k, n] = $k; if ($k > top[k]) top[k] = $k } }
  END {
    name[2] = "RSS (KiB)"; name[3] = "open fds"; name[4] = "threads"; name[5] = "scratch bytes"
    colour[2] = "#c0392b"; colour[3] = "#2471a3"; colour[4] = "#229954"; colour[5] = "#7d3c98"
    W = 720; H = 130; last = t[n] > 0 ? t[n] : 1
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" font-family=\"sans-serif\" font-size=\"12\">\n", W + 80, 4 * (H + 30) + 30
    printf "<text x=\"10\" y=\"18\">%s (x: seconds, 0 to %d)</text>\n", title, last
    for (k = 2; k <= 5; k++) {
      y0 = 30 + (k - 2) * (H + 30); m = top[k] > 0 ? top[k] : 1
      printf "<rect x=\"60\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#999\"/>\n", y0, W, H
      printf "<text x=\"64\" y=\"%d\">%s, top %d</text>\n", y0 + 14, name[k], top[k]
      printf "<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" points=\"", colour[k]
      for (i = 1; i <= n; i++) printf "%.1f,%.1f ", 60 + W * t[i] / last, y0 + H - (H - 20) * v[k, i] / m
      printf "\"/>\n"
    }
    printf "</svg>\n"
  }' "$out/samples.tsv" >"$out/soak.svg"

# Growth after the first minute: the median of the last third of the
# samples against the median of the first third. Noise: 10 % of the memory
# (at least 48 MiB: a decoded photo), two descriptors or threads (the media
# players' own), the largest content file in the scratch folder.
awk -F'\t' -v largest="$largest" '
  function median(a, lo, hi,   m, i, j, s, tmp) {
    m = 0; for (i = lo; i <= hi; i++) s[++m] = a[i]
    for (i = 2; i <= m; i++) for (j = i; j > 1 && s[j - 1] > s[j]; j--) { tmp = s[j]; s[j] = s[j - 1]; s[j - 1] = tmp }
    return m % 2 ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2
  }
  NR > 1 && $1 >= 60 { n++; for (k = 2; k <= 5; k++) v[k, n] = $k }
  END {
    if (n < 6) { print "FAILED: too few samples after the first minute (" n ")"; exit 1 }
    third = int(n / 3); bad = 0
    name[2] = "RSS KiB"; name[3] = "fds"; name[4] = "threads"; name[5] = "scratch bytes"
    for (k = 2; k <= 5; k++) {
      for (i = 1; i <= n; i++) col[i] = v[k, i]
      a = median(col, 1, third); b = median(col, n - third + 1, n)
      noise = k == 2 ? (a / 10 > 49152 ? a / 10 : 49152) : k == 5 ? largest : 2
      grew = b - a > noise
      printf "%s: %s growth %d (first third %d, last third %d, noise %d)\n", grew ? "FAILED" : "ok", name[k], b - a, a, b, noise
      bad += grew
    }
    exit bad > 0
  }' "$out/samples.tsv" || rc=1

# Stalls: the longest interval between two presented frames of a
# transition, less the longest pause of the machine inside it, or less the
# longest time one thread of the player or of its X server waited inside it
# for a processor, beyond what that process itself ran meanwhile (its own
# threads may have kept it waiting): the time other processes held it.
limit=${SOAK_STALL_MS:-100}
transitions=$(grep -c . "$out/frames.jsonl" 2>/dev/null || echo 0)
worst=$(grep -o '"max_ms":[0-9.]*' "$out/frames.jsonl" 2>/dev/null | cut -d: -f2 | sort -g | tail -1)
awk -v pauses="$out/pauses.tsv" -v waits="$out/waits.tsv" -v limit="$limit" '
  function field(name,   v) {
    if (!match($0, "\"" name "\":[0-9.]+")) return 0
    v = substr($0, RSTART, RLENGTH); sub(/.*:/, "", v); return v + 0
  }
  BEGIN {
    FS = "\t"
    while ((getline line < pauses) > 0) { split(line, f, "\t"); n++; end[n] = f[1]; over[n] = f[3] }
    while ((getline line < waits) > 0) {
      split(line, f, "\t"); w++; wend[w] = f[1]; wwho[w] = f[2]; wtid[w] = f[3]; wms[w] = f[4]
    }
  }
  { m = field("max_ms"); if (m <= limit) next
    e = field("max_end_ms"); from = e - m; paused = 0
    for (i = 1; i <= n; i++) {
      a = end[i] - over[i]; b = end[i]
      o = (b < e ? b : e) - (a > from ? a : from)
      if (o > paused) paused = o
    }
    # A wait is noted at the first look after it (every 10 ms) and taken as
    # the time just before that look; its part inside the stall counts for
    # its thread.
    # What a process ran is counted whole for every look that ends inside
    # the stall or within one look after it.
    delete sum; delete ran; waited = 0; waiter = "nothing"; own = 0
    for (i = 1; i <= w; i++) {
      if (wtid[i] == "run") {
        if (wend[i] > from && wend[i] <= e + 10) ran[wwho[i]] += wms[i]
        continue
      }
      a = wend[i] - wms[i]; b = wend[i]
      o = (b < e ? b : e) - (a > from ? a : from)
      if (o <= 0) continue
      k = wwho[i] " thread " wtid[i]; owner[k] = wwho[i]
      sum[k] += o < wms[i] ? o : wms[i]
    }
    for (k in sum) {
      held = sum[k] - ran[owner[k]]
      if (held > waited) { waited = held; waiter = k; own = ran[owner[k]] }
    }
    who = m - paused <= limit ? "the machine'"'"'s" : m - waited <= limit ? "the load'"'"'s" : "the player'"'"'s"
    printf "stall: effect %d, %.1f ms at present %d, the machine paused %.1f ms of it, other processes kept %s waiting %.1f ms (beyond %.1f ms its own process ran): %s\n", \
      field("effect"), m, field("max_at"), paused, waiter, waited, own, who
  }' "$out/frames.jsonl" >"$out/stalls.txt"
cat "$out/stalls.txt"
stalls=$(grep -c "the player's" "$out/stalls.txt")
machine=$(grep -c "the machine's" "$out/stalls.txt")
load=$(grep -c "the load's" "$out/stalls.txt")
if [ "$transitions" -eq 0 ]; then
  echo "FAILED: no transition in the frame log"; rc=1
elif [ "$stalls" -gt 0 ]; then
  echo "FAILED: $stalls of $transitions transitions stalled over $limit ms beyond the machine's pauses and the load (worst ${worst} ms; $machine more within the pauses, $load within the load)"; rc=1
else
  echo "ok: $transitions transitions, none stalled over $limit ms beyond the machine's pauses and the load (worst ${worst:-0} ms; $machine within the pauses, $load within the load)"
fi
exit $rc
