#!/usr/bin/env bash
# Runs one fuzz target over the seed corpus, as fuzz/README.md describes:
#
#   scripts/fuzz.sh TARGET SECONDS        TARGET: fuzz_read, fuzz_chunks, fuzz_roundtrip or fuzz_bmp
#
# Builds the fuzz preset first when the target is missing or older than the
# sources. The corpus the run grows lies in build/fuzz/corpus/TARGET and is
# kept for the next run; inputs that break an invariant land in
# build/fuzz/findings/TARGET/. FUZZ_JOBS (default 1) runs that many processes
# side by side (-fork); each fuzz_roundtrip process keeps its own profile.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 fuzz_read|fuzz_chunks|fuzz_roundtrip|fuzz_bmp SECONDS" >&2; exit 2; }
[ $# -eq 2 ] || usage
target=$1
seconds=$2
case "$target" in fuzz_read | fuzz_chunks | fuzz_roundtrip | fuzz_bmp) ;; *) usage ;; esac
[[ "$seconds" =~ ^[0-9]+$ ]] || usage
jobs=${FUZZ_JOBS:-1}

build=build/fuzz
program=$build/bin/$target
if [ ! -x "$program" ] || [ -n "$(find CMakeLists.txt container decoder encoder fuzz platform plugin \
    resources host tests/support -newer "$program" -type f -print -quit)" ]; then
  echo "== building $target (preset fuzz)"
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$(nproc)" --target "$target" >/dev/null
fi

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
# Allocations over 1 GiB fail, as in the 32-bit DLL, so that the fuzzer goes on
# through the module's out-of-memory paths instead of stopping there. The BMP
# reader's pixels go to a store of the target's own that refuses more than
# 64 MB, so that headers of huge images are fuzzed under that limit too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_may_return_null=1:max_allocation_size_mb=1024}
options=(-rss_limit_mb=0 -malloc_limit_mb=0 -max_total_time="$seconds" -print_final_stats=1
         -artifact_prefix="$findings/")
[ "$jobs" -gt 1 ] && options+=(-fork="$jobs")
echo "== $target for $seconds s, $jobs process(es); corpus $corpus, findings $findings"
# The PNG targets start from the PngSuite, the BMP reader from BMP files of
# the forms other programs write.
seeds=tests/data/pngsuite
[ "$target" = fuzz_bmp ] && seeds=fuzz/seeds/fuzz_bmp
exec "$program" "${options[@]}" "$corpus" "$seeds"
