#!/bin/sh
# Installs the Debian packages that the given set-up needs and that are
# missing: "run" (build and start the editor) or "test" (also the tests,
# the test display and the benchmarks).  Uses sudo when not root.
set -eu

run_packages="build-essential cmake pkg-config libgtk2.0-dev librsvg2-dev libpng-dev zlib1g-dev fonts-dejavu-core"
test_packages="$run_packages xvfb xauth xdotool imagemagick libxtst-dev googletest libgtest-dev libbenchmark-dev x11-utils librsvg2-bin desktop-file-utils appstream lintian man-db dpkg-dev xclip libxml2-utils poppler-utils pngcheck tango-icon-theme elementary-icon-theme openclipart-svg"

case "${1:-run}" in
run) wanted=$run_packages ;;
test) wanted=$test_packages ;;
*) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=""
for package in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing missing Debian packages:$missing"
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
else
    as_root="sudo"
fi
$as_root apt-get update -qq
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -qq $missing
