#!/usr/bin/env bash
# Takes the README's picture of the face: the real program under Xvfb, widened by a
# double-click on its strip, playing a module; the face is cropped from the screen and
# enlarged without smoothing.
# Usage: tools/screenshot.sh BUILD_DIR MODULE OUT.png [SCALE]
set -euo pipefail
build=$1 module=$2 out=$3 scale=${4:-3}
work=$(mktemp -d)
trap 'kill "$player" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

cp "$build/app/tavro" "$work/"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" &
xvfb=$!
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

SDL_AUDIODRIVER=dummy "$work/tavro" "$module" >/dev/null 2>&1 &
player=$!
sleep 2
# The strip of the docked compact window sits at (992 + 3, 682 + 3) on this screen.
xdotool mousemove 1005 710 click --repeat 2 --delay 60 1 mousemove 500 300
sleep 3
import -window root "$work/screen.png"
convert "$work/screen.png" -crop 136x58+888+682 +repage -filter point -resize "$((scale * 100))%" "$out"
