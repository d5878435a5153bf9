# Sourced: a headless sway with two outputs side by side, no GPU and no input
# devices, for the Wayland tests and benchmarks. sway refuses to run as
# root, so it runs as nobody with a runtime folder of its own in WORK; the
# caller connects to its socket by path.
# start_headless_sway WORK WIDTH HEIGHT: sets sway_pid, sway_runtime,
# sway_socket (the compositor's socket) and exports SWAYSOCK.
start_headless_sway() {
  local work=$1 w=$2 h=$3
  sway_runtime="$work/swayrun"
  mkdir -m 700 "$sway_runtime" && chown 65534:65534 "$sway_runtime"
  mkdir -p -m 755 "$work/swayhome"
  printf 'output HEADLESS-1 resolution %sx%s position 0 0\noutput HEADLESS-2 resolution %sx%s position %s 0\n' \
    "$w" "$h" "$w" "$h" "$w" > "$work/sway.config"
  chmod 644 "$work/sway.config"
  setpriv --reuid=65534 --regid=65534 --clear-groups env -i HOME="$work/swayhome" \
    XDG_RUNTIME_DIR="$sway_runtime" PATH=/usr/bin:/bin WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2 WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$work/sway.config" > "$work/sway.log" 2>&1 &
  sway_pid=$!
  for i in $(seq 100); do
    [ -S "$sway_runtime/wayland-1" ] && ls "$sway_runtime"/sway-ipc.* >/dev/null 2>&1 && break
    sleep 0.05
  done
  sway_socket="$sway_runtime/wayland-1"
  SWAYSOCK=$(ls "$sway_runtime"/sway-ipc.* 2>/dev/null)
  export SWAYSOCK
  [ -S "$sway_socket" ]
}
