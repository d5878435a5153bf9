#!/usr/bin/env bash
# `cmake --install` of the build: the programs go in stripped (the player is
# copied into every screensaver), the man pages render without warnings, the
# README is the documentation, and the installed tool finds the installed
# player beside it.
set -euo pipefail
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /opt/saver >/dev/null
root="$stage/opt/saver"
fail=0
check() { if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi; }

for f in bin/saver bin/saver-pack bin/saver-builder share/man/man1/saver.1 \
         share/man/man1/saver-pack.1 share/man/man1/saver-builder.1 share/doc/saver/README.md \
         share/applications/saver-builder.desktop share/icons/hicolor/scalable/apps/saver-builder.svg; do
  check "[ -f '$root/$f' ]" "$f is installed"
done
# The media plug-in lies in the lib folder where the installed player looks
# for it; the player itself links no media library.
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
plugin="$root/${libdir:-lib}/saver/saver-media.so"
check "[ -f '$plugin' ]" "the media plug-in is installed"
check "! readelf -d '$root/bin/saver' | grep -q -e libmpv -e libfluidsynth" "the player links no media library"
check "readelf -d '$plugin' | grep -q libmpv" "the plug-in links the media libraries"
check "! readelf -S '$plugin' | grep -q -e '\.symtab' -e '\.debug_'" "the plug-in is stripped"
# So does the metafile plug-in, the only one to link the metafile libraries.
metafile="$root/${libdir:-lib}/saver/saver-metafile.so"
check "[ -f '$metafile' ]" "the metafile plug-in is installed"
check "! readelf -d '$root/bin/saver' | grep -q -e libwmf -e libemf2svg -e libQt6Svg" "the player links no metafile library"
check "readelf -d '$metafile' | grep -q libwmf && readelf -d '$metafile' | grep -q libQt6Svg" "the metafile plug-in links them"
check "! readelf -S '$metafile' | grep -q -e '\.symtab' -e '\.debug_'" "the metafile plug-in is stripped"
for p in saver saver-pack saver-builder; do
  check "[ -x '$root/bin/$p' ]" "$p is executable"
  check "! readelf -S '$root/bin/$p' | grep -q -e '\.symtab' -e '\.debug_'" "$p is stripped"
done
for m in saver saver-pack saver-builder saver-flash; do
  [ -f "$root/share/man/man1/$m.1" ] || { [ $m = saver-flash ] && continue; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/share/man/man1/$m.1" 2>&1 >/dev/null)
  check "[ -z \"\$warnings\" ]" "$m.1 renders without warnings: $warnings"
done
check "man -l '$root/share/man/man1/saver-pack.1' 2>/dev/null | grep -q 'install'" "saver-pack.1 describes install"

# The installed tool makes a screensaver with the installed player by default.
printf '{"items": []}' > "$stage/empty.json"
"$root/bin/saver-pack" "$stage/empty.json" -o "$stage/Empty.scr"
size=$(stat -c %s "$root/bin/saver")
check "cmp -s -n $size '$root/bin/saver' '$stage/Empty.scr'" "the default player is the installed saver"

# The Flash host, where it was built: beside the player, its page and the
# emulator under the data folder, without the emulator's source maps.
if [ -x "$build/tools/saver-flash/saver-flash" ]; then
  for f in bin/saver-flash share/saver/flash/page.html share/saver/flash/page.js \
           share/saver/flash/ruffle/ruffle.js; do
    check "[ -f '$root/$f' ]" "$f is installed"
  done
  check "[ \$(ls '$root/share/saver/flash/ruffle/'*.wasm | wc -l) -eq 2 ]" "both emulator builds are installed"
  check "! ls '$root/share/saver/flash/ruffle/'*.map >/dev/null 2>&1" "no source maps"
fi

exit $fail
