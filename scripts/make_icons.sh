#!/bin/sh
# Renders the window icon and the toolbar icons from their SVG sources in
# scripts/icons/ into the PNG files of res/, which the program loads at start.
# Each PNG takes the size that its SVG declares (20 x 20 for the toolbar icons,
# 48 x 48 for main.png) and keeps a transparent background.
#
# Needs rsvg-convert, from the Debian package librsvg2-bin.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
src_dir="$here/icons"
out_dir="$here/../res"

# Every image that the main window looks up in ./res.
icons="main pointer move points line multiline triangle rectangle ellipse text polygon pen
group ungroup partial whole grid outline_no outline_yes filled_no filled_yes dash_solid dash_dash"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "make_icons.sh: rsvg-convert not found;" \
        "install the Debian package librsvg2-bin (apt-get install librsvg2-bin)" >&2
    exit 1
fi

mkdir -p "$out_dir"
count=0
for name in $icons; do
    if [ ! -f "$src_dir/$name.svg" ]; then
        echo "make_icons.sh: missing source $src_dir/$name.svg" >&2
        exit 1
    fi
    rsvg-convert --format=png --output="$out_dir/$name.png" "$src_dir/$name.svg"
    count=$((count + 1))
done
echo "make_icons.sh: wrote $count images to $(cd "$out_dir" && pwd)"
