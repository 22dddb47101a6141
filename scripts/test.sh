#!/usr/bin/env bash
# Sets up the machine, then builds and tests every flavour: the native library,
# the same under AddressSanitizer and UndefinedBehaviorSanitizer, and
# REVIRU32.DLL with its tests under Wine (inside a virtual X display).
# Usage: scripts/test.sh [native] [asan] [mingw]   (all three by default)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native asan mingw)
# As many jobs as the machine has processors, from the smallest CI machine up.
jobs=$(nproc)

for preset in "${presets[@]}"; do
  echo "=== ${preset}: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== ${preset}: test"
  if [ "$preset" = mingw ]; then
    # Create the Wine prefix once, before tests start Wine side by side.
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    xvfb-run -a wineboot -i >/dev/null 2>&1 || true
    xvfb-run -a -s "-screen 0 1024x768x24" ctest --preset "$preset" -j "$jobs"
  else
    ctest --preset "$preset" -j "$jobs"
  fi
done
echo "=== all tests passed: ${presets[*]}"
