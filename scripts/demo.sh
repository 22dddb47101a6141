#!/usr/bin/env bash
# The module's main job, from a fresh clone: sets up the machine, builds the
# native flavour (the library and the reviru tool), then converts the sample
# images in examples/ PNG -> BMP -> PNG with the module, saying what it does.
# The results go to out/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."

step() { printf '\n== %s\n' "$*"; }

step "Setting up the machine (installs what is missing)"
scripts/setup.sh

step "Building the module and the reviru tool (preset native)"
cmake --preset native >/dev/null
cmake --build --preset native --target reviru32 reviru >/dev/null
tool=build/native/bin/reviru
echo "built $tool and build/native/bin/libreviru32.so"

out=out/demo
rm -rf "$out"
mkdir -p "$out/bmp" "$out/png"

step "The sample images, as the module describes them"
"$tool" info examples/*.png

step "PNG -> BMP: decoding with the module into $out/bmp"
"$tool" decode examples/*.png -o "$out/bmp"

step "BMP -> PNG: encoding with the module into $out/png"
"$tool" encode "$out"/bmp/*.bmp -o "$out/png"

step "The new PNG files, read back by the module"
"$tool" info "$out"/png/*.png

# The save options live in the profile file next to the module.
profile=build/native/bin/RUZEDA.INI
if [ -f "$profile" ]; then
  echo "save options from $profile: $(grep -E '^(QUALITY|INTERLACE)=' "$profile" | tr '\n' ' ')"
else
  echo "save options: normal quality, not interlaced (change them with '$tool options')"
fi

step "Done: $(ls "$out/bmp" | wc -l) BMP files and $(ls "$out/png" | wc -l) PNG files in $out/"
