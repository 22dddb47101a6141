#!/usr/bin/env bash
# End-to-end tests of the reviru command over the PngSuite, for CTest.
#
#   reviru_e2e.sh SCENARIO --tool REVIRU --module MODULE --data PNGSUITE --work DIR [--emulator CMD]
#
# The tool and the module are copied into DIR/bin first: the module keeps its
# profile file (RUZEDA.INI) next to itself, and each scenario gets its own.
# With --emulator (the cross build's Wine runner) the Windows tool runs under
# it; the oracles (ImageMagick, which decodes PNG with libpng, and pngcheck)
# always run natively.
#
# Scenarios:
#   roundtrip    every valid PngSuite file: PNG -> BMP -> PNG -> BMP gives the
#                same BMP file; every BMP opens in ImageMagick, every PNG passes pngcheck
#   imagemagick  BMP files written by ImageMagick (1, 4, 8, 24 bits; 40- and 124-byte
#                headers) encode to PNG files that libpng decodes to the same pixels
#   failures     corrupted PngSuite files, other broken inputs and unwritable
#                outputs: one clear line, nonzero status, no output left behind
#   options      the save options chosen through the dialog reach the next encode
#   progress     the progress bar shows on a terminal (native build only)
#   resolution   pHYs -> dots per inch -> BMP pixels per metre and back, at
#                the resolutions whose conversion lands on a half
set -uo pipefail

scenario=$1
shift
emulator=()
while [ $# -gt 0 ]; do
  case $1 in
    --tool) tool=$2 ;;
    --module) module=$2 ;;
    --data) data=$2 ;;
    --work) work=$2 ;;
    --emulator) [ -n "$2" ] && emulator=("$2") ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done

data=$(cd "$data" && pwd) || exit 2
rm -rf "$work"
mkdir -p "$work/bin"
cp "$tool" "$module" "$work/bin/"
reviru_path="$work/bin/$(basename "$tool")"
cd "$work" || exit 2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Runs the tool; its standard output and error (without the CR of a Windows
# console) land in $out and $err, its status in $status.
run() {
  "${emulator[@]}" "$reviru_path" "$@" >stdout.txt 2>stderr.txt
  status=$?
  out=$(tr -d '\r' <stdout.txt)
  err=$(tr -d '\r' <stderr.txt)
}

# The valid PngSuite files: every name not starting with x (the corrupted ones).
valid_pngs() {
  local file
  for file in "$data"/*.png; do
    case $(basename "$file") in x*) ;; *) echo "$file" ;; esac
  done
}

pixels() {  # the RGB samples of an image, 8 bits each, as ImageMagick reads them
  convert "$1" -depth 8 rgb:-
}

roundtrip() {
  mapfile -t pngs < <(valid_pngs)
  [ ${#pngs[@]} -gt 100 ] || fail "only ${#pngs[@]} valid PngSuite files in $data"
  mkdir -p bmp1 png2 bmp2
  run decode "${pngs[@]}" -o bmp1
  [ $status -eq 0 ] || fail "decode of the suite: status $status: $err"
  run encode bmp1/*.bmp -o png2
  [ $status -eq 0 ] || fail "encode of the suite: status $status: $err"
  run decode png2/*.png -o bmp2
  [ $status -eq 0 ] || fail "second decode: status $status: $err"
  # Standard error is no terminal here: no progress bar, no other noise.
  [ -z "$err" ] || fail "a successful run wrote to standard error: $err"
  local png name
  for png in "${pngs[@]}"; do
    name=$(basename "$png" .png)
    if [ ! -f "bmp1/$name.bmp" ] || [ ! -f "bmp2/$name.bmp" ]; then
      fail "$name: a BMP file is missing"
      continue
    fi
    cmp -s "bmp1/$name.bmp" "bmp2/$name.bmp" ||
      fail "$name: the BMP after PNG -> BMP -> PNG -> BMP differs from the first BMP"
    # Two independent readers: ImageMagick's of the BMP, libpng's of the PNG.
    cmp -s <(pixels "bmp1/$name.bmp") <(pixels "png2/$name.png") ||
      fail "$name: the first BMP and the PNG made from it show different pixels"
  done
  identify bmp1/*.bmp >/dev/null 2>identify.txt || fail "ImageMagick cannot open: $(cat identify.txt)"
  pngcheck -q png2/*.png >pngcheck.txt 2>&1 || fail "pngcheck refuses: $(cat pngcheck.txt)"
  # Nothing but the outputs: no temporary file is left beside them.
  local stray
  stray=$(find bmp1 png2 bmp2 -name '*.tmp')
  [ -z "$stray" ] || fail "temporary files left: $stray"
}

imagemagick() {
  # Source file, ImageMagick options, and the bits per pixel its BMP must have.
  local cases=(
    "basn0g01.png|-type Bilevel BMP3:|1"
    "basn3p01.png|-type Palette BMP3:|1"
    "basn3p02.png|-type Palette BMP3:|4"
    "basn3p04.png|-type Palette BMP3:|4"
    "basn0g04.png|-type Palette BMP3:|4"
    "basn3p08.png|-type Palette -compress None BMP3:|8"
    "basn0g08.png|-type Palette -compress None BMP3:|8"
    "tbbn3p08.png|-type Palette -compress None BMP3:|8"
    "basn2c08.png|-type TrueColor BMP3:|24"
    "basn6a16.png|-alpha off -type TrueColor BMP3:|24"
    "basi2c16.png|-type TrueColor BMP:|24"
    "s37n3p04.png|-type TrueColor BMP3:|24"
    "s01i3p01.png|-type Palette BMP3:|1"
  )
  mkdir -p bmp png
  local entry source options bits name bmps=()
  for entry in "${cases[@]}"; do
    IFS='|' read -r source options bits <<<"$entry"
    name="${source%.png}-$bits"
    # shellcheck disable=SC2086 # the options are words
    convert "$data/$source" ${options% *} "${options##* }bmp/$name.bmp" ||
      { fail "ImageMagick could not write $name.bmp"; continue; }
    local written
    written=$(od -An -tu2 -j28 -N2 "bmp/$name.bmp" | tr -d ' ')
    [ "$written" = "$bits" ] || fail "$name.bmp has $written bits per pixel, not $bits"
    bmps+=("bmp/$name.bmp")
  done
  run encode "${bmps[@]}" -o png
  [ $status -eq 0 ] || fail "encode: status $status: $err"
  local bmp
  for bmp in "${bmps[@]}"; do
    name=$(basename "$bmp" .bmp)
    if [ ! -f "png/$name.png" ]; then
      fail "$name: no PNG file"
      continue
    fi
    pngcheck -q "png/$name.png" >/dev/null || fail "$name.png: pngcheck refuses it"
    cmp -s <(pixels "$bmp") <(pixels "png/$name.png") ||
      fail "$name: the PNG's pixels differ from the BMP's"
  done
}

# Expects the last run to have failed with one line naming the problem.
expect_refusal() {  # what, pattern
  [ $status -ne 0 ] || fail "$1: status 0"
  local lines
  lines=$(printf '%s' "$err" | grep -c '')
  [ "$lines" -eq 1 ] || fail "$1: $lines lines on standard error, not one: $err"
  [[ $err == "reviru: "* ]] || fail "$1: message does not start with 'reviru: ': $err"
  printf '%s' "$err" | grep -q -- "$2" || fail "$1: message '$err' does not say '$2'"
}

expect_empty() {  # dir
  local left
  left=$(ls -A "$1")
  [ -z "$left" ] || fail "left behind in $1: $left"
}

failures_scenario() {
  mkdir -p out
  local png name
  # Every corrupted PngSuite file, decoded and described.
  for png in "$data"/x*.png; do
    name=$(basename "$png" .png)
    run decode "$png" "out/$name.bmp"
    expect_refusal "decode $name" "$name.png: \(corrupted\|not a PNG\|truncated\|the module cannot read\)"
    expect_empty out
  done
  run info "$data"/x*.png
  [ $status -ne 0 ] || fail "info over the corrupted files: status 0"
  local count
  count=$(ls "$data"/x*.png | wc -l)
  [ "$(printf '%s\n' "$err" | grep -c '^reviru: ')" -eq "$count" ] ||
    fail "info: not one line for each of the $count corrupted files: $err"
  [ -z "$out" ] || fail "info printed a description of a corrupted file: $out"

  # Each kind of problem gets its own message.
  local good="$data/basn2c08.png"
  printf 'just some text, long enough to be read\n' >text.png
  head -c 100 "$good" >cut-in-chunk.png
  head -c 5 "$good" >cut-in-signature.png
  head -c "$(($(stat -c %s "$good") - 12))" "$good" >cut-before-iend.png
  run decode text.png out/a.bmp
  expect_refusal "text file" "text.png: not a PNG file"
  for name in cut-in-chunk cut-in-signature cut-before-iend; do
    run decode "$name.png" out/a.bmp
    expect_refusal "$name" "$name.png: truncated PNG file"
  done
  run decode missing.png out/a.bmp
  expect_refusal "missing file" "missing.png: no such file"
  run decode "$good" no-such-dir/a.bmp
  expect_refusal "missing directory" "cannot write in directory no-such-dir: no such directory"
  run decode "$good" -o no-such-dir
  expect_refusal "missing -o directory" "no-such-dir: no such directory"
  expect_empty out
  if [ "$(id -u)" -ne 0 ] && [ ${#emulator[@]} -eq 0 ]; then
    mkdir -p locked && chmod 555 locked
    run decode "$good" locked/a.bmp
    expect_refusal "unwritable directory" "cannot write in directory locked: permission denied"
    chmod 755 locked
  fi

  # A failed conversion leaves an existing target as it was.
  printf 'keep me\n' >out/kept.bmp
  run decode "$data/xcsn0g01.png" out/kept.bmp
  expect_refusal "corrupted file over an existing target" "CRC error"
  [ "$(cat out/kept.bmp)" = "keep me" ] || fail "the existing target was changed"
  [ "$(ls -A out)" = "kept.bmp" ] || fail "left behind in out: $(ls -A out)"
  rm out/kept.bmp

  # BMP files that the tool does not take (the forms it takes: bmp/bmp_oracle.py).
  convert "$data/basn2c08.png" -type TrueColor BMP3:good.bmp
  cp good.bmp jpeg.bmp
  printf '\004' | dd of=jpeg.bmp bs=1 seek=30 conv=notrunc 2>/dev/null  # compression 4
  head -c 1000 good.bmp >cut.bmp
  run encode jpeg.bmp out/a.png
  expect_refusal "JPEG BMP" "JPEG compression is not supported"
  run encode cut.bmp out/a.png
  expect_refusal "truncated BMP" "cut.bmp: truncated BMP file"
  run encode "$good" out/a.png
  expect_refusal "PNG given as BMP" "basn2c08.png: not a BMP file"
  expect_empty out

  # A batch goes on after a failure, and says so in its status.
  run decode "$good" "$data/xs1n0g01.png" "$data/basn0g01.png" -o out
  [ $status -eq 1 ] || fail "batch with one bad file: status $status, not 1"
  [ -f out/basn2c08.bmp ] && [ -f out/basn0g01.bmp ] || fail "batch: the good files were not converted"
  [ "$(ls -A out | wc -l)" -eq 2 ] || fail "batch: left in out: $(ls -A out)"
}

# The interlace method and the deflate level class that pngcheck reads from the
# zlib header ("maximum" for levels 7 to 9, "superfast" for 1), as two words.
png_facts() {
  local report
  report=$(pngcheck -v "$1")
  [[ $report == *", non-interlaced"* ]] && printf 'non-interlaced ' || printf 'interlaced '
  printf '%s\n' "$report" | sed -n 's/.*zlib: deflated, .* window, \([a-z]*\) compression.*/\1/p'
}

options() {
  convert "$data/basn2c08.png" -type TrueColor BMP3:image.bmp
  run options --quality best-size --interlace on
  [ $status -eq 0 ] || fail "options best-size, interlaced: status $status: $err"
  [[ $out == *"quality: best-size"*"interlace: on"* ]] || fail "options did not report what it set: $out"
  run encode image.bmp best-size.png
  [ $status -eq 0 ] || fail "encode: status $status: $err"
  # zlib marks levels 7 to 9 as "maximum"; the module's best size is level 9.
  [ "$(png_facts best-size.png)" = "interlaced maximum" ] ||
    fail "best size, interlaced: the file is $(png_facts best-size.png)"
  grep -qi '^QUALITY=1' bin/RUZEDA.INI && grep -qi '^INTERLACE=1' bin/RUZEDA.INI ||
    fail "RUZEDA.INI does not hold the choice: $(cat bin/RUZEDA.INI 2>&1)"

  run options --interlace off
  [[ $out == *"quality: best-size"*"interlace: off"* ]] || fail "options --interlace off: $out"
  run options --quality best-speed
  [[ $out == *"quality: best-speed"*"interlace: off"* ]] || fail "options --quality best-speed: $out"
  run encode image.bmp best-speed.png
  [ "$(png_facts best-speed.png)" = "non-interlaced superfast" ] ||
    fail "best speed: the file is $(png_facts best-speed.png)"
  cmp -s <(pixels image.bmp) <(pixels best-size.png) || fail "best size: pixels differ"
  cmp -s <(pixels image.bmp) <(pixels best-speed.png) || fail "best speed: pixels differ"

  run options --quality fastest
  [ $status -eq 2 ] || fail "a bad quality: status $status, not 2"

  # The terminal presenter of the portable build: numbers click controls in
  # template order (3 Interlace, 5 to 7 the qualities), Enter presses OK, q cancels.
  if [ ${#emulator[@]} -eq 0 ]; then
    printf '3\n6\n\n' | "$reviru_path" options >stdout.txt 2>stderr.txt
    [[ $(cat stdout.txt) == *"options saved"*"quality: best-size"*"interlace: on"* ]] ||
      fail "interactive OK: $(cat stdout.txt stderr.txt)"
    printf '7\nq\n' | "$reviru_path" options >stdout.txt 2>stderr.txt
    [[ $(cat stdout.txt) == *"cancelled"*"quality: best-size"*"interlace: on"* ]] ||
      fail "interactive cancel: $(cat stdout.txt stderr.txt)"
    grep -q '^QUALITY=1' bin/RUZEDA.INI || fail "cancel changed RUZEDA.INI: $(cat bin/RUZEDA.INI)"
  fi
}

# The progress bar appears on a terminal (a pseudo-terminal made by script).
progress() {
  if ! command -v script >/dev/null || [ ${#emulator[@]} -ne 0 ]; then
    echo "progress: no pseudo-terminal here; skipped"
    return
  fi
  local bar
  bar=$(script -qec "'$reviru_path' decode '$data/basi2c08.png' out.bmp" /dev/null | tr '\r' '\n')
  [[ $bar == *"basi2c08.png ["*"] 100%"* ]] || fail "no progress bar on a terminal: $bar"
  [ -f out.bmp ] || fail "no output with the progress bar"
}

# The resolution both ways at the values that 39.37 turns into a half (150,
# 250, 50 and 750 dpi): the PNG's pHYs (written by ImageMagick, read back by
# pngcheck) becomes the module's dots per inch, the BMP's pixels per metre, and
# after the encode the same pHYs again.
resolution() {
  local entry ppmX ppmY dpiX dpiY name fields
  for entry in "5906 9843 150 250" "1968 29527 50 750"; do
    read -r ppmX ppmY dpiX dpiY <<<"$entry"
    name="res-$dpiX-$dpiY"
    convert "$data/basn2c08.png" -units PixelsPerCentimeter \
      -density "$(per_centimetre "$ppmX")x$(per_centimetre "$ppmY")" "$name.png"
    [[ $(pngcheck -v "$name.png") == *"${ppmX}x$ppmY pixels/meter"* ]] ||
      { fail "ImageMagick did not write pHYs ${ppmX}x$ppmY into $name.png"; continue; }
    run info "$name.png"
    [[ $out == *"$dpiX x $dpiY dpi"* ]] || fail "$name.png: info says $out, not $dpiX x $dpiY dpi"
    run decode "$name.png" "$name.bmp"
    [ $status -eq 0 ] || { fail "decode $name.png: status $status: $err"; continue; }
    # biXPelsPerMeter and biYPelsPerMeter, little-endian at offsets 38 and 42.
    fields=$(od -An -tu4 -j38 -N8 "$name.bmp" | xargs)
    [ "$fields" = "$ppmX $ppmY" ] || fail "$name.bmp: pixels per metre $fields, not $ppmX $ppmY"
    run encode "$name.bmp" "$name-back.png"
    [ $status -eq 0 ] || { fail "encode $name.bmp: status $status: $err"; continue; }
    [[ $(pngcheck -v "$name-back.png") == *"${ppmX}x$ppmY pixels/meter"* ]] ||
      fail "$name-back.png: $(pngcheck -v "$name-back.png" | grep pHYs), not ${ppmX}x$ppmY"
  done
}

per_centimetre() {  # pixels per metre as ImageMagick's -density in pixels per centimetre
  printf '%d.%02d' $(($1 / 100)) $(($1 % 100))
}

case $scenario in
  roundtrip) roundtrip ;;
  imagemagick) imagemagick ;;
  failures) failures_scenario ;;
  options) options ;;
  progress) progress ;;
  resolution) resolution ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
if [ $failures -ne 0 ]; then
  echo "$scenario: $failures failures" >&2
  exit 1
fi
echo "$scenario: passed"
