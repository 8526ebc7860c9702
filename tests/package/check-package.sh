#!/usr/bin/env bash
# Builds the Debian package into a temporary folder and checks what it holds and what lintian says.
# Arguments: the build folder (holding CPackConfig.cmake).
set -eu
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=$(ls "$out"/*.deb)
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
fail=0
for want in ./usr/bin/qwplayer ./usr/bin/qwthumbnailer ./usr/share/mime/packages/qwplayer.xml ./usr/share/thumbnailers/qwplayer.thumbnailer \
    ./usr/share/applications/org.qwplayer.QWPlayer.desktop ./usr/share/man/man1/qwplayer.1.gz \
    ./usr/share/doc/qwplayer/copyright ./usr/share/doc/qwplayer/changelog.gz \
    ./usr/share/qwplayer/demo/SUNSET.QWC ./usr/share/qwplayer/demo/RINGS.QWD \
    ./usr/share/qwplayer/demo/CHIME.QWV ./usr/share/qwplayer/demo/TUNE.QWM; do
  grep -qx -- "$want" <<<"$listing" || { echo "missing from the package: $want"; fail=1; }
done
grep -q '/qwplayer/libqwaudio.so$' <<<"$listing" || { echo "missing from the package: the sound module"; fail=1; }
grep -q '/qwplayer/libqwwindow.so$' <<<"$listing" || { echo "missing from the package: the window module"; fail=1; }
# No maintainer scripts: the triggers of shared-mime-info, desktop-file-utils and the icon cache do the work.
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|postrm|preinst|prerm' || true)
[ -z "$scripts" ] || { echo "maintainer scripts in the package: $scripts"; fail=1; }
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q hicolor-icon-theme <<<"$depends" || { echo "Depends lacks hicolor-icon-theme"; fail=1; }
for r in qt6-translations-l10n qt6-wayland; do
  grep -q "$r" <<<"$recommends" || { echo "Recommends lacks $r"; fail=1; }
done
# Stripped: no symbol table and no debug sections in what is shipped.
mkdir "$out/unpacked"
dpkg-deb -x "$deb" "$out/unpacked"
for binary in "$out/unpacked/usr/bin/qwplayer" "$out/unpacked/usr/bin/qwthumbnailer" "$out"/unpacked/usr/lib/*/qwplayer/libqwaudio.so \
    "$out"/unpacked/usr/lib/*/qwplayer/libqwwindow.so; do
  if readelf -S "$binary" | grep -qE '\.symtab|\.debug_'; then echo "not stripped: ${binary#"$out/unpacked"}"; fail=1; fi
done
# The installed program finds its sound module where the package puts it: a wave to FLAC, and a piece
# rendered through the soundfont (a dependency of the package) to a WAV file, both from the unpacked
# package, not the build.
program="$out/unpacked/usr/bin/qwplayer"
demo="$out/unpacked/usr/share/qwplayer/demo"
convert() {
  local from=$1 to=$2 magic=$3 said
  if ! said=$(QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$program" convert "$demo/$from" "$out/$to" 2>&1); then
    echo "the installed program cannot convert $from to $to: $said"; fail=1; return
  fi
  [ "$(head -c 4 "$out/$to")" = "$magic" ] || { echo "the installed program's $to is no $magic file"; fail=1; }
}
convert CHIME.QWV chime.flac fLaC
convert TUNE.QWM tune.wav RIFF
# The same module serves the export of the demo folder, its wave as FLAC and its piece rendered to FLAC.
if said=$(QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy "$program" export "$demo" "$out/export" --waves flac --render flac 2>&1); then
  for want in CHIME.flac:fLaC TUNE.mid:MThd TUNE.flac:fLaC; do
    [ "$(head -c 4 "$out/export/${want%:*}" 2>/dev/null)" = "${want#*:}" ] ||
      { echo "the installed program's export lacks ${want%:*}"; fail=1; }
  done
else
  echo "the installed program cannot export the demo to FLAC: $said"; fail=1
fi
# The installed program finds its window module where the package puts it: the window, offscreen,
# shows and is closed by the signal that ends it (a program that could not load it would exit at once).
QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$out/config" "$program" >"$out/window.log" 2>&1 &
window=$!
sleep 3
if kill -0 "$window" 2>/dev/null; then
  kill "$window"; wait "$window" 2>/dev/null || true
else
  wait "$window" 2>/dev/null || true
  echo "the installed program cannot show its window: $(cat "$out/window.log")"; fail=1
fi
if command -v lintian >/dev/null; then
  report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -E '^[EW]: ' || true)
  [ -z "$report" ] || { echo "lintian:"; echo "$report"; fail=1; }
fi
exit $fail
