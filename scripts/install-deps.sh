#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need;
# skips what is already there. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-image-formats-plugins libx11-dev
  libjpeg-dev libjpeg-turbo-progs zlib1g-dev
  libwmf-dev libemf2svg-dev qt6-svg-dev
  libmpv-dev libfluidsynth-dev timgm6mb-soundfont ffmpeg mpv
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick
  x11-xserver-utils  # xrandr and xsetroot: several monitors under Xvfb
  xscreensaver   # hack-mode tests run the real daemon
  dpkg-dev file  # make package: dpkg-shlibdeps reads the programs' libraries
  man-db         # the install test renders the man pages
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
