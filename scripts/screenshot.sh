#!/bin/sh
# Takes a screenshot of the editor's window, with a few shapes drawn by real
# X input, on a virtual display.  Usage: screenshot.sh BINARY OUTPUT.png
# Needs the Debian packages xvfb, xdotool and imagemagick (make test-deps).
set -eu
binary=$(realpath "$1")
output=$(realpath -m "$2")
cd "$(dirname "$0")/.."

exec xvfb-run -a -s "-screen 0 800x600x24" sh -s "$binary" "$output" <<'SCRIPT'
binary=$1
output=$2
"$binary" >/dev/null &
editor=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Pentari$' | head -n 1)
sleep 1

# The canvas's top-left corner and the tool buttons' column, in the window's
# default layout; tools from the top: select, move, line, multiline,
# triangle, rectangle, ellipse, text, polygon.
canvas_x=34
canvas_y=65
tool() { xdotool mousemove 17 $((82 + 30 * $1)) click 1; sleep 0.2; }
at() { xdotool mousemove $((canvas_x + $1)) $((canvas_y + $2)) click "${3:-1}"; sleep 0.2; }

tool 4; at 60 260; at 200 260; at 130 150
tool 6; at 300 170; at 380 230
tool 3; at 420 60; at 480 130; at 540 60; at 560 140; at 560 140 3
tool 5; at 90 40; at 250 110
tool 7; at 400 200; xdotool type --delay 50 "A label"; xdotool key Escape; sleep 0.2
tool 0; at 300 170

import -window "$window" "$output"
kill "$editor"
SCRIPT
