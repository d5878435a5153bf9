#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need;
# skips what is already there. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins libx11-dev libxext-dev
  libjpeg-dev libjpeg-turbo-progs zlib1g-dev
  libwmf-dev libemf2svg-dev qt6-svg-dev
  libmpv-dev libfluidsynth-dev timgm6mb-soundfont ffmpeg mpv
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick
  x11-xserver-utils  # xrandr and xsetroot: several monitors under Xvfb
  xscreensaver   # hack-mode tests run the real daemon
  dpkg-dev file  # make package: dpkg-shlibdeps reads the programs' libraries
  man-db         # the install test renders the man pages
  dbus-daemon    # the portal tests run a private session bus
  clang libclang-rt-14-dev
  # Wayland: Qt's platform for it, the idle protocols and their generator,
  # the X server's idle time, a private session bus for the tests, and a
  # headless compositor with its screenshot and virtual keyboard tools.
  qt6-wayland libwayland-dev wayland-protocols plasma-wayland-protocols libxss-dev
  dbus-daemon sway grim wtype
  # The Flash host: the web engine and its helper process.
  qt6-webengine-dev libqt6webenginecore6-bin qt6-webchannel-dev
)
# npm fetches the Flash emulator; Debian's package only where there is none.
command -v npm >/dev/null || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

# The Flash emulator for saver-flash, pinned by version and checked against
# the checksum kept beside this script; unpacked into a cache folder that
# the build copies from (never fetched at run time).
ruffle_version=0.6.0
ruffle_dir="${SAVER_RUFFLE_DIR:-$HOME/.cache/saver/ruffle-$ruffle_version}"
if [ ! -f "$ruffle_dir/ruffle.js" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  (cd "$tmp" && npm pack --silent "@ruffle-rs/ruffle@$ruffle_version" >/dev/null)
  (cd "$tmp" && sha256sum -c --quiet "$here/ruffle.sha256") || {
    echo "The emulator package does not match scripts/ruffle.sha256" >&2
    exit 1
  }
  tar -xzf "$tmp/ruffle-rs-ruffle-$ruffle_version.tgz" -C "$tmp"
  mkdir -p "$(dirname "$ruffle_dir")"
  rm -rf "$ruffle_dir"
  mv "$tmp/package" "$ruffle_dir"
fi
