#!/bin/sh
# One batch of two large true-colour images through reviru.exe under Wine:
# 4940 x 8240 (122 MB of BMP), then 10524 x 16000 (505 MB). A 32-bit host
# that is not large-address-aware has 2 GB of address space, which the first
# image leaves too fragmented for the second; reviru.exe is linked
# large-address-aware and converts both. Prints the status, the time and the
# peak resident memory, then checks every row of both BMP files against the
# pattern the PNG files were made of. Too large for CI: about 1.5 GB of
# memory and 0.6 GB of disk.
#
#   bench/two-image-batch.sh [REVIRU_EXE]   (default: build/mingw/bin/reviru.exe)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$root/build/mingw/bin/reviru.exe}
tool=$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
python3 "$root/bench/make_large_png.py" 4940 8240 "$out/first.png"
python3 "$root/bench/make_large_png.py" 10524 16000 "$out/second.png"
mkdir "$out/bmp"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cd "$out"
status=0
/usr/bin/time -f "%e s, peak resident %M KB" wine "$tool" -v decode first.png second.png -o bmp ||
  status=$?
echo "status $status"
pngcheck -q first.png second.png
for image in "first 4940 8240" "second 10524 16000"; do
  set -- $image
  if [ -f "bmp/$1.bmp" ] && python3 "$root/bench/make_large_png.py" --check "$2" "$3" "bmp/$1.bmp"; then
    echo "$1.bmp: every row as made"
  else
    echo "$1.bmp: missing or different"
    status=1
  fi
done
exit $status
