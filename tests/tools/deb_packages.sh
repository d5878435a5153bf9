#!/usr/bin/env bash
# The two .debs `make package` makes, cut from this build in a scratch
# folder: `saver` holds everything but the Flash host and needs no web
# engine, `saver-flash` holds the host and its files and needs `saver`;
# `saver` recommends it.
# Usage: deb_packages.sh BUILD_DIR
set -uo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if eval "$1"; then echo "ok: $2"; else echo "FAILED: $2"; fail=1; fi; }

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" > "$work/cpack.txt" 2>&1; then
  cat "$work/cpack.txt"
  echo "FAILED: cpack made the packages"
  exit 1
fi
saver=$(ls "$work"/saver_*.deb 2>/dev/null)
flash=$(ls "$work"/saver-flash_*.deb 2>/dev/null)
check "[ -f '$saver' ] && [ -f '$flash' ]" "cpack made saver_*.deb and saver-flash_*.deb"
[ -f "$saver" ] && [ -f "$flash" ] || exit 1

# The installed files of each, without the folders.
files() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||'; }
files "$saver" > "$work/saver.txt"
files "$flash" > "$work/flash.txt"
echo "saver: $(wc -l < "$work/saver.txt") files, saver-flash: $(wc -l < "$work/flash.txt") files"
for f in usr/bin/saver usr/bin/saver-pack usr/bin/saver-builder usr/lib/saver/saver-media.so usr/lib/saver/saver-metafile.so \
         usr/share/man/man1/saver.1 usr/share/man/man1/saver-pack.1 usr/share/man/man1/saver-builder.1 \
         usr/share/applications/saver-builder.desktop usr/share/doc/saver/README.md; do
  check "grep -qx '$f' '$work/saver.txt'" "saver holds $f"
done
check "grep -qx 'usr/bin/saver-flash' '$work/flash.txt'" "saver-flash holds the host"
check "grep -qx 'usr/share/man/man1/saver-flash.1' '$work/flash.txt'" "saver-flash holds its manual page"
if [ -f "$build/tools/saver-flash/flash-data/ruffle/ruffle.js" ]; then
  for f in usr/share/saver/flash/page.html usr/share/saver/flash/page.js \
           usr/share/saver/flash/ruffle/ruffle.js; do
    check "grep -qx '$f' '$work/flash.txt'" "saver-flash holds $f"
  done
fi
check "! grep -v -e '^usr/bin/saver-flash$' -e '^usr/share/saver/flash/' -e '^usr/share/man/man1/saver-flash.1$' '$work/flash.txt'" \
  "saver-flash holds nothing but the host and its files"
check "! grep -e '^usr/bin/saver-flash$' -e '^usr/share/saver/flash/' -e 'saver-flash.1' '$work/saver.txt'" \
  "saver holds none of them"
check "[ -z \"\$(sort '$work/saver.txt' '$work/flash.txt' | uniq -d)\" ]" "no file is in both"

field() { dpkg-deb -f "$1" "$2"; }
version=$(field "$saver" Version)
echo "saver Depends: $(field "$saver" Depends)"
echo "saver Recommends: $(field "$saver" Recommends)"
echo "saver-flash Depends: $(field "$flash" Depends)"
check "[ -n \"\$(field '$saver' Depends)\" ]" "saver's dependencies were read from its programs"
check "! field '$saver' Depends | grep -qi -e webengine -e webchannel" "saver needs no web engine"
check "field '$saver' Recommends | tr ',' '\n' | grep -qx ' *saver-flash'" "saver recommends saver-flash"
check "! field '$saver' Depends | tr ',' '\n' | grep -q 'saver-flash'" "saver does not depend on saver-flash"
check "field '$flash' Depends | tr ',' '\n' | grep -qx ' *saver (= $version)'" \
  "saver-flash depends on saver of its own version ($version)"
check "field '$flash' Depends | grep -q libqt6webenginewidgets6" \
  "saver-flash's dependencies were read from the host: the web engine"
exit $fail
