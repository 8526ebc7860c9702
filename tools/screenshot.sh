#!/usr/bin/env bash
# screenshot.sh PLAYER OUT.png: starts the player under Xvfb in a copy of the demo folder, enters the
# folder, opens its packed picture, and saves a screenshot of the window.
set -euo pipefail
player=$(realpath "$1")
out=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/qwshot.XXXXXX)
cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cp -r "$root/demo" "$work/demo"
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x600x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY=$display
(cd "$work" && SDL_AUDIODRIVER=dummy "$player" >/dev/null 2>&1) &
app=$!
sleep 2
# The folder list shows "/", "tmp", the work folder and its "demo" line, 16 pixels each.
xdotool mousemove 60 84 click --repeat 2 --delay 80 1
sleep 0.5
# The entries: CHIME.QWV, RINGS.QWD, SUNSET.QWC, TUNE.QWM, 12 pixels each.
xdotool mousemove 50 199 click --repeat 2 --delay 80 1
sleep 0.8
window=$(xdotool search --name 'SUNSET.QWC' | head -1)
mkdir -p "$(dirname "$out")"
import -window "$window" "$out"
echo "saved $out"
