#!/bin/sh
# Takes docs/save-options-dialog.png: the save-options dialog of REVIRU32.DLL
# as Wine draws it, on a private Xvfb display and a private Wine prefix, with
# no profile file (so it shows the defaults: Normal, Interlace clear).
#
#   scripts/screenshot-dialog.sh [BUILD_DIR] [OUTPUT.png]
#
# BUILD_DIR is a mingw build (default build/mingw; `cmake --preset mingw`
# makes it). Needs wine, xvfb-run, imagemagick (import, convert) and
# i686-w64-mingw32-g++.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/mingw}
output=${2:-$root/docs/save-options-dialog.png}
dll=$build/bin/REVIRU32.DLL
[ -f "$dll" ] || { echo "no $dll: build the mingw preset first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$dll" "$work/REVIRU32.DLL"
i686-w64-mingw32-g++ -O2 -static -o "$work/screenshot_dialog.exe" \
    "$root/scripts/screenshot_dialog.cpp"

# A prefix of our own: Wine draws the caption itself (there is no window
# manager on Xvfb), and the default prefix of other runs stays as it is.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WORK="$work" OUTPUT="$output"
xvfb-run -a -s "-screen 0 320x240x24" sh -c '
    set -eu
    wineboot -i >/dev/null 2>&1
    wine reg add "HKCU\\Software\\Wine\\X11 Driver" /v Managed /d N /f >/dev/null 2>&1
    wineserver -w
    wine "$WORK/screenshot_dialog.exe" "$WORK/REVIRU32.DLL" "$WORK/ready" "$WORK/done" &
    program=$!
    tries=0
    until [ -s "$WORK/ready" ]; do
        tries=$((tries + 1))
        [ $tries -le 600 ] || { echo "the dialog did not appear" >&2; kill $program; exit 1; }
        sleep 0.1
    done
    sleep 1
    read width height x y < "$WORK/ready"
    import -window root "$WORK/screen.png"
    touch "$WORK/done"
    wait $program
    convert "$WORK/screen.png" -crop "${width}x${height}+${x}+${y}" +repage "$OUTPUT"
    wineserver -k || true
'
echo "wrote $output"
