#!/bin/sh
# The largest true-colour save a 32-bit host can make, through REVIRU32.DLL
# under Wine, and its reading back: builds the mingw flavour with the
# benchmarks, runs reviru_big_save (the largest N x N 24-bit block GlobalAlloc
# gives, or the N given; the pattern, or noise), which reads the file back and
# compares it, then checks the file with pngcheck and, for the pattern,
# natively with libpng.
# Too large for CI: the host's block alone is 0.5 to 1.5 GB.
#
#   bench/big-save.sh [N [noise]]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --preset mingw -DREVIRU_BENCH=ON >/dev/null
cmake --build --preset mingw -j4 --target reviru_big_save >/dev/null
cmake --preset native >/dev/null
cmake --build --preset native -j4 --target reviru_big_save_check >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
(cd build/mingw/bin && wine reviru_big_save.exe "Z:$out/big.png" "$@")
pngcheck "$out/big.png"
if [ "${2:-}" != noise ]; then build/native/bin/reviru_big_save_check "$out/big.png"; fi
