#!/usr/bin/env bash
# End-to-end tests of the reviru command over the PngSuite, for CTest.
#
#   reviru_e2e.sh SCENARIO --tool REVIRU --module MODULE --data PNGSUITE --work DIR
#                 [--sanitized yes|no] [--emulator CMD] [--holder HOLD_FILE]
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
#   outputs      no input is overwritten; only regular files that may be written are replaced
#   damaged      damaged PNG files are refused, or converted as far as they go with --partial
#   settings     per-run save options leave the profile alone; every form of profile and
#                its place in $HOME (also as nobody), under Wine on a CD-ROM drive; a
#                profile that cannot be written makes `options` fail
#   conventions  -, --, --version, -q, -v, unknown options, batch summaries, --help
#   interrupt    SIGINT, SIGTERM and SIGKILL during an encode leave no temporary file,
#                also without /proc; killed runs' private folders go later (native only)
#   inplace      outputs with other hard links: refused, or written in place with
#                --in-place, never mixed by two writers, unchanged on a full disk
#   streams      FIFOs, process substitutions and endless inputs; standard output
#                that is the input, a pipe that stops early or blocks
#   limits       images at the module's limits, and the reasons given for them; under
#                Wine two large images in one batch
#   changing     an input cut while it is decoded: refused, or decoded as it was read
#   attributes   a replaced output keeps its access control list and extended
#                attributes, or is refused when a new file could not get them (Linux)
#   names        names in any script and paths of any length, both ways; outputs told
#                apart by the file they are; --files-from; under Wine also wildcards
#                through cmd, a replaced output's attributes, an output in use
#                (HOLD_FILE holds it) and the temporaries of dead processes
#
# The fault scenarios print each case as a table row: the command, its exit
# status, its message, and the state of the files afterwards.
set -uo pipefail

scenario=$1
shift
emulator=()
sanitized=no
holder=
while [ $# -gt 0 ]; do
  case $1 in
    --tool) tool=$2 ;;
    --module) module=$2 ;;
    --data) data=$2 ;;
    --work) work=$2 ;;
    --emulator) [ -n "$2" ] && emulator=("$2") ;;
    --sanitized) sanitized=$2 ;;
    --holder) holder=$2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
  shift 2
done

data=$(cd "$data" && pwd) || exit 2
rm -rf "$work"
mkdir -p "$work/bin" "$work/tmp"
cp "$tool" "$module" "$work/bin/"
reviru_path="$work/bin/$(basename "$tool")"
cd "$work" || exit 2
# The native build keeps its temporary files here, where the tests can see them.
export TMPDIR=$work/tmp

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
  # A 32-bit BMP whose alpha is not opaque converts, and the user is told
  # that the alpha is gone.
  convert "$data/basn6a08.png" -define bmp:format=bmp4 alpha.bmp ||
    { fail "ImageMagick could not write alpha.bmp"; return; }
  run encode alpha.bmp alpha.png
  [ $status -eq 0 ] || fail "encode alpha.bmp: status $status: $err"
  [[ $err == *"alpha channel is dropped"*"not opaque"* ]] ||
    fail "encode alpha.bmp: no warning about the alpha channel: $err"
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
  # The answers go through a pseudo-terminal (script): without a terminal,
  # choosing interactively is a usage error.
  if [ ${#emulator[@]} -eq 0 ] && command -v script >/dev/null; then
    printf '3\n6\n\n' | script -qec "'$reviru_path' options" /dev/null >stdout.txt 2>stderr.txt
    [[ $(cat stdout.txt) == *"options saved"*"quality: best-size"*"interlace: on"* ]] ||
      fail "interactive OK: $(cat stdout.txt stderr.txt)"
    printf '7\nq\n' | script -qec "'$reviru_path' options" /dev/null >stdout.txt 2>stderr.txt
    [[ $(cat stdout.txt) == *"cancelled"*"quality: best-size"*"interlace: on"* ]] ||
      fail "interactive cancel: $(cat stdout.txt stderr.txt)"
    grep -q '^QUALITY=1' bin/RUZEDA.INI || fail "cancel changed RUZEDA.INI: $(cat bin/RUZEDA.INI)"
    printf '7\n\n' | "$reviru_path" options >stdout.txt 2>stderr.txt
    status=$?
    [ $status -eq 2 ] && grep -q "needs a terminal" stderr.txt ||
      fail "interactive without a terminal: status $status: $(cat stdout.txt stderr.txt)"
    grep -q '^QUALITY=1' bin/RUZEDA.INI || fail "no terminal, yet RUZEDA.INI changed: $(cat bin/RUZEDA.INI)"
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

# ---- The fault scenarios: one table row per case ----

windows() { [ ${#emulator[@]} -ne 0 ]; }

# Another account, for the rows about what other users may and may not do:
# made when the tests run as root (natively), otherwise those rows are
# skipped. `as_other` runs a command line as that account.
other_account=reviru-e2e
other_user() {
  ! windows && [ "$(id -u)" -eq 0 ] || return 1
  id "$other_account" >/dev/null 2>&1 && return 0
  useradd -M -N -s /usr/sbin/nologin "$other_account" >/dev/null 2>&1
  id "$other_account" >/dev/null 2>&1  # made here or by a test running beside this one
}
as_other() {
  echo "setpriv --reuid=$(id -u "$other_account") --regid=$(id -g "$other_account") --clear-groups $1"
}

# What "untouched" compares: the link, the kind, mode, owner, inode, link
# count and, for a regular file, the contents.
file_state() {
  if [ ! -e "$1" ] && [ ! -L "$1" ]; then
    echo missing
    return
  fi
  [ -L "$1" ] && printf 'link to %s, ' "$(readlink "$1")"
  stat -L -c '%F %a %u:%g inode %i, %h links' "$1" 2>/dev/null | tr '\n' ' '
  [ -f "$1" ] && sha256sum <"$1" | cut -c1-16
}

declare -A snapshot
snap() {
  local file
  for file; do snapshot[$file]=$(file_state "$file"); done
}

# One check of the files after a row: KIND:FILE[:VALUE].
check_file() {
  local kind=${1%%:*} rest=${1#*:} file value
  file=${rest%%:*}
  value=${rest#*:}
  case $kind in
    same) [ "$(file_state "$file")" = "${snapshot[$file]}" ] ||
      echo "$file changed: ${snapshot[$file]} -> $(file_state "$file")" ;;
    none) [ ! -e "$file" ] && [ ! -L "$file" ] || echo "$file exists" ;;
    bmp) identify "$file" >/dev/null 2>&1 || echo "$file is not a BMP that ImageMagick reads" ;;
    png) pngcheck -q "$file" >/dev/null 2>&1 || echo "$file does not pass pngcheck" ;;
    fifo) [ -p "$file" ] || echo "$file is no longer a FIFO" ;;
    link) [ -L "$file" ] || echo "$file is no longer a symbolic link" ;;
    mode) [ "$(stat -c %a "$file")" = "$value" ] || echo "$file has mode $(stat -c %a "$file")" ;;
    owner) [ "$(stat -c %u "$file")" = "$value" ] || echo "$file has owner $(stat -c %u "$file")" ;;
    links) [ "$(stat -c %h "$file")" = "$value" ] || echo "$file has $(stat -c %h "$file") links" ;;
    equal) cmp -s "$file" "$value" || echo "$file differs from $value" ;;
    *) echo "unknown check $1" ;;
  esac
}

# row WHAT STATUS MESSAGE CHECKS -- ARGUMENTS...
# Runs the tool, prints the row and fails on each thing that differs. An
# empty MESSAGE asks for a silent standard error.
row() {
  local what=$1 want=$2 message=$3 checks=$4
  shift 5
  run "$@"
  judge "$what" "$want" "$message" "$checks" "reviru $*"
}

# The tool, for the command lines of shell_row.
reviru() { "${emulator[@]}" "$reviru_path" "$@"; }

# shell_row WHAT STATUS MESSAGE CHECKS COMMAND-LINE
# As row, for a command line with redirections or pipes, in which `reviru`
# is the tool; its status is the status of the line (set -o pipefail: that of
# the tool, when it failed). Bounded by `timeout`, so that a hang fails the row.
shell_row() {
  local what=$1 want=$2 message=$3 checks=$4 line=$5
  timeout -k 5 60 bash -c "set -o pipefail; $(declare -f reviru); $(declare -p reviru_path emulator); $line" >stdout.txt 2>stderr.txt
  status=$?
  out=$(tr -d '\r' <stdout.txt)
  err=$(tr -d '\r' <stderr.txt)
  judge "$what" "$want" "$message" "$checks" "$line"
}

# Prints the row of the last run and fails on each thing that differs.
judge() {
  local what=$1 want=$2 message=$3 checks=$4 shown=$5
  local problems=() check problem
  [ "$status" -eq "$want" ] || problems+=("status $status, not $want")
  if [ -n "$message" ]; then
    printf '%s' "$err" | grep -q -- "$message" || problems+=("message does not say '$message'")
    [[ $err == "reviru: "* ]] || problems+=("message does not start with 'reviru: '")
  elif [ "$want" -eq 0 ] && [ -n "$err" ]; then
    problems+=("standard error not empty")
  fi
  for check in $checks; do
    problem=$(check_file "$check")
    [ -z "$problem" ] || problems+=("$problem")
  done
  local stray
  # Wine keeps its own server files in TMPDIR; reviru.exe uses the Windows one.
  stray=$(find . -name '.reviru-*' -not -path './bin/*'; windows || ls -A tmp)
  [ -z "$stray" ] || problems+=("temporary files left: $stray")
  local said=${err:-(nothing)}
  shown=${shown//$data\//}
  [ ${#shown} -le 120 ] || shown="${shown:0:100}...${shown: -16}"
  printf '| %-58s | %3s | %-90s | %s\n' "$shown" "$status" "${said//$data\//}" "${checks:--}"
  for problem in "${problems[@]}"; do fail "$what: $problem"; done
}

table_header() {
  printf '| %-58s | %3s | %-90s | %s\n' command "st." "message" "files afterwards"
}

outputs() {
  local good=$data/basn2c08.png
  cp "$good" a.png
  cp "$data/basn0g08.png" b.png
  run decode a.png x.bmp
  [ $status -eq 0 ] || fail "setup: decode a.png: $err"
  mkdir dir.bmp sub && cp b.png sub/a.png
  cp x.bmp ro.bmp && chmod 444 ro.bmp
  ln a.png same.bmp
  snap a.png b.png x.bmp ro.bmp same.bmp
  table_header
  row "two PNG names" 2 "'b.png' does not end in .bmp" "same:a.png same:b.png" -- decode a.png b.png
  row "the input as its own output" 2 "does not end in .bmp" "same:a.png" -- decode a.png a.png
  row "two BMP names" 2 "'b.bmp' does not end in .png" "same:x.bmp none:b.bmp" -- encode x.bmp b.bmp
  row "a hard link to the input" 2 "are the same file" "same:a.png same:same.bmp" -- decode a.png same.bmp
  row "a batch onto an input" 2 "would overwrite the input" "same:x.bmp" -- decode x.bmp a.png -o .
  row "a new output" 0 "" "bmp:new.bmp same:a.png" -- decode a.png new.bmp
  row "a read-only output" 1 "cannot write ro.bmp: the file is read-only" "same:ro.bmp" -- decode b.png ro.bmp
  row "a folder as the last name is -o" 0 "" "bmp:dir.bmp/a.bmp" -- decode a.png dir.bmp
  row "several inputs and a folder" 0 "" "bmp:dir.bmp/a.bmp bmp:dir.bmp/b.bmp" -- decode a.png b.png dir.bmp
  [[ $out == "2 converted, 0 failed" ]] || fail "several inputs and a folder: printed '$out'"
  row "a folder as the only name" 2 "give one input and one output file" "" -- decode dir.bmp
  row "the same input twice" 0 "a.png: given twice; converted once" "bmp:dir.bmp/a.bmp" -- decode a.png ./a.png -o dir.bmp
  [[ $out == "1 converted, 0 failed" ]] || fail "the same input twice: printed '$out'"
  row "two inputs of one output name" 1 "not converted: .*a.bmp was written from another input" "" -- decode a.png sub/a.png -o dir.bmp
  if other_user; then
    # A folder this user may not write: the refusal names the folder, and
    # gives no --in-place hint, which would fail the same way.
    mkdir -p locked && cp x.bmp locked/one.bmp && ln locked/one.bmp locked/two.bmp
    chown "$other_account:$(id -g "$other_account")" locked/one.bmp
    snap locked/one.bmp
    shell_row "a hard link in a folder of another user" 1 "cannot write in directory locked: permission denied$" "same:locked/one.bmp" "$(as_other "\"\$reviru_path\" decode a.png locked/one.bmp")"
    shell_row "the same with --in-place" 1 "cannot write in directory locked: permission denied$" "same:locked/one.bmp" "$(as_other "\"\$reviru_path\" decode --in-place a.png locked/one.bmp")"
  fi
  cp x.bmp kept.bmp
  snap kept.bmp
  row "a damaged input over an existing output" 1 "CRC error" "same:kept.bmp" -- decode "$data/xcsn0g01.png" kept.bmp
  local long
  long=$(printf 'n%.0s' {1..251})
  row "a name of 255 bytes" 0 "" "bmp:$long.bmp" -- decode a.png "$long.bmp"

  if windows; then
    echo "outputs: FIFOs, devices, links and mode bits are POSIX; not run under Wine"
    return
  fi
  cp x.bmp own.bmp && chmod 600 own.bmp
  row "an output of ours keeps its mode" 0 "" "mode:own.bmp:600 bmp:own.bmp" -- decode b.png own.bmp
  mkfifo fifo.bmp
  cp x.bmp target.bmp && ln -s target.bmp link.bmp
  ln -s missing.bmp dangling.bmp
  cp x.bmp hard1.bmp && ln hard1.bmp hard2.bmp
  row "a FIFO as output" 1 "cannot write fifo.bmp: it is a FIFO, not a regular file" "fifo:fifo.bmp" -- decode a.png fifo.bmp
  row "a symbolic link is written through" 0 "" "link:link.bmp bmp:target.bmp equal:target.bmp:new.bmp" -- decode a.png link.bmp
  row "a symbolic link to nothing" 1 "a symbolic link to a file that does not exist" "link:dangling.bmp none:missing.bmp" -- decode a.png dangling.bmp
  snap hard1.bmp hard2.bmp
  row "a hard link is not replaced by a new file" 1 "hard1.bmp: it has 2 hard links, .*give --in-place" "same:hard1.bmp same:hard2.bmp" -- decode a.png hard1.bmp
  row "a hard link stays one with --in-place" 0 "" "links:hard1.bmp:2 equal:hard2.bmp:new.bmp" -- decode --in-place a.png hard1.bmp
  if [ "$(id -u)" -eq 0 ]; then
    mknod device.bmp c 1 3
    snap device.bmp
    row "a device as output, even for root" 1 "it is a device, not a regular file" "same:device.bmp" -- decode a.png device.bmp
    cp x.bmp theirs.bmp && chown 1234:1234 theirs.bmp && chmod 640 theirs.bmp
    row "another user's file keeps owner and mode" 0 "" "owner:theirs.bmp:1234 mode:theirs.bmp:640 equal:theirs.bmp:new.bmp" -- decode a.png theirs.bmp
    row "root does not replace a read-only file" 1 "read-only" "same:ro.bmp" -- decode a.png ro.bmp
  fi
}

# Damaged PNG files made here: 64 x 64 grey rows, whose stream holds too
# few or too many rows, or a row of an undefined filter type; the 65-byte
# file that claims 32767 x 32767 pixels.
make_damaged_pngs() {
  python3 - <<'PY'
import struct, zlib
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
def png(width, height, rows, filter_of=lambda row: 0):
    raw = b''.join(bytes([filter_of(r)]) + bytes((x * 4 + r * 3) & 255 for x in range(width))
                   for r in range(rows))
    header = struct.pack('>IIBBBBB', width, height, 8, 0, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9))
            + chunk(b'IEND', b''))
files = {
    'full.png': png(64, 64, 64),
    'short.png': png(64, 64, 10),
    'extra.png': png(64, 64, 70),
    'filter7.png': png(64, 64, 64, lambda row: 7 if row == 20 else 0),
    'huge.png': png(32767, 32767, 0),
}
for name, data in files.items():
    open(name, 'wb').write(data)
PY
  # The stream cut in the middle, the chunk lengths and CRCs made right.
  python3 - <<'PY'
import struct, zlib
data = open('full.png', 'rb').read()
at = 33
length = struct.unpack('>I', data[at:at + 4])[0]
body = data[at + 8:at + 8 + length // 2]
idat = struct.pack('>I', len(body)) + b'IDAT' + body + struct.pack('>I', zlib.crc32(b'IDAT' + body))
open('cut.png', 'wb').write(data[:at] + idat + data[at + 12 + length:])
broken = bytearray(data)
broken[at + 8 + 20] ^= 0x01
open('crc.png', 'wb').write(bytes(broken))
PY
}

damaged() {
  make_damaged_pngs
  [ "$(stat -c %s huge.png)" -eq 65 ] || fail "huge.png has $(stat -c %s huge.png) bytes, not 65"
  run decode full.png full.bmp
  [ $status -eq 0 ] || fail "setup: the complete file: $err"
  table_header
  row "10 of 64 rows" 1 "short.png: corrupted PNG file: the image data holds only 10 of the 64 rows" "none:out.bmp" -- decode short.png out.bmp
  row "70 of 64 rows" 1 "extra.png: corrupted PNG file: the image data holds more than the 64 rows" "none:out.bmp" -- decode extra.png out.bmp
  row "filter type 7" 1 "filter7.png: corrupted PNG file: row 21 of the image data has the undefined filter type 7" "none:out.bmp" -- decode filter7.png out.bmp
  row "a stream cut short" 1 "cut.png: truncated PNG file (the image data ends early" "none:out.bmp" -- decode cut.png out.bmp
  row "a CRC broken" 1 "crc.png: corrupted PNG file: CRC error in chunk IDAT" "none:out.bmp" -- decode crc.png out.bmp
  row "32767 x 32767 in 65 bytes" 1 "huge.png: corrupted PNG file: the image data holds only 0 of the 32767 rows" "none:out.bmp" -- decode huge.png out.bmp
  row "the same with --partial" 1 "nothing to recover" "none:out.bmp" -- decode --partial huge.png out.bmp
  row "described, not only converted" 1 "short.png: corrupted PNG file" "" -- info short.png
  row "--partial, 10 of 64 rows" 0 "short.png: .*; 10 of 64 rows recovered" "bmp:short.bmp" -- decode --partial short.png short.bmp
  row "--partial, filter type 7" 0 "; 20 of 64 rows recovered" "bmp:filter7.bmp" -- decode --partial filter7.png filter7.bmp
  row "--partial, the rows beyond" 0 "; 64 of 64 rows recovered" "bmp:extra.bmp" -- decode --partial extra.png extra.bmp
  # The rows recovered are the rows of the file, as ImageMagick reads the BMPs.
  cmp -s <(convert short.bmp -crop 64x10+0+0 -depth 8 gray:-) <(convert full.bmp -crop 64x10+0+0 -depth 8 gray:-) ||
    fail "--partial: the 10 rows recovered differ from those of the complete file"
  cmp -s <(convert extra.bmp -depth 8 gray:-) <(convert full.bmp -depth 8 gray:-) ||
    fail "--partial: the rows beyond the header changed the image"
}

# The interlace method and the deflate level class that pngcheck reads.
settings() {
  convert "$data/basn2c08.png" -type TrueColor BMP3:image.bmp
  table_header
  row "the stored options" 0 "" "" -- options --quality best-speed --interlace off
  snap bin/RUZEDA.INI
  row "options for this run only" 0 "the save options of this run are in " "same:bin/RUZEDA.INI png:run.png" -- encode -v --quality best-size --interlace on image.bmp run.png
  local private=${err#*are in }
  if windows; then private=$(winepath -u "$private" 2>/dev/null) || private=; fi
  [ -z "$private" ] || [ ! -e "$(dirname "$private")" ] ||
    fail "the private module's folder is left: $(dirname "$private")"
  [ "$(png_facts run.png)" = "interlaced maximum" ] || fail "this run's options: the file is $(png_facts run.png)"
  row "the next run has the stored ones" 0 "" "same:bin/RUZEDA.INI png:stored.png" -- encode image.bmp stored.png
  [ "$(png_facts stored.png)" = "non-interlaced superfast" ] || fail "stored options: the file is $(png_facts stored.png)"
  row "one of the two for this run" 0 "" "same:bin/RUZEDA.INI png:half.png" -- encode --interlace on image.bmp half.png
  [ "$(png_facts half.png)" = "interlaced superfast" ] || fail "--interlace alone: the file is $(png_facts half.png)"
  row "a bad value" 2 "quality 'fastest' is not normal" "same:bin/RUZEDA.INI none:bad.png" -- encode --quality fastest image.bmp bad.png
  cmp -s <(pixels image.bmp) <(pixels run.png) || fail "this run's options: pixels differ"
  # Every form of profile the module reads, read the same by the host: the
  # stored INTERLACE=1 stays in a run that sets only the quality, and the
  # read-back of `options` finds what the module wrote.
  local form text
  for form in lf crlf cr utf8-mark utf16le-mark; do
    text='[PNG]\nQUALITY=2\nINTERLACE=1\n'
    case $form in
      crlf) text=${text//\\n/\\r\\n} ;;
      cr) text=${text//\\n/\\r} ;;
      utf8-mark) text='\xef\xbb\xbf'$text ;;
    esac
    if [ $form = utf16le-mark ]; then
      { printf '\xff\xfe'; printf "$text" | iconv -f ASCII -t UTF-16LE; } >bin/RUZEDA.INI
    else
      printf "$text" >bin/RUZEDA.INI
    fi
    row "a $form profile, this run's quality" 0 "" "png:$form.png" -- encode --quality best-size image.bmp $form.png
    [ "$(png_facts $form.png)" = "interlaced maximum" ] ||
      fail "a $form profile: the stored interlacing was lost: the file is $(png_facts $form.png)"
    row "options over a $form profile" 0 "" "" -- options --quality best-size
  done
  row "the stored options" 0 "" "" -- options --quality best-speed --interlace off

  # A module folder this user may not write (root too, by its mode): the
  # profile lies in $HOME, which need not be the password database's home.
  if ! windows; then
    mkdir -p locked home
    cp "bin/$(basename "$module")" locked/ && chmod 555 locked
    shell_row "the profile in \$HOME" 0 "" "" "HOME=$PWD/home reviru --module locked/$(basename "$module") options --quality best-size --interlace on"
    [[ $out == *"options saved in $PWD/home/RUZEDA.INI"* ]] || fail "the profile in \$HOME: $out"
    grep -q "QUALITY=1" home/RUZEDA.INI 2>/dev/null || fail "the profile in \$HOME was not written"
    shell_row "encode with the \$HOME profile" 0 "" "png:home.png" "HOME=$PWD/home reviru --module locked/$(basename "$module") encode --quality best-speed image.bmp home.png"
    [ "$(png_facts home.png)" = "interlaced superfast" ] ||
      fail "the \$HOME profile's interlacing was lost: the file is $(png_facts home.png)"
    # The same as an account whose home in the password database does not
    # exist (nobody's is /nonexistent): only $HOME says where the profile goes.
    local nobody_home
    nobody_home=$(getent passwd nobody | cut -d: -f6)
    if [ "$(id -u)" -eq 0 ] && [ -n "$nobody_home" ] && [ ! -e "$nobody_home" ]; then
      mkdir -p nobody-home && chown nobody nobody-home
      shell_row "the profile in \$HOME, as nobody" 0 "" "" "setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups env HOME=$PWD/nobody-home '$reviru_path' --module locked/$(basename "$module") options --quality best-speed --interlace on"
      [[ $out == *"options saved in $PWD/nobody-home/RUZEDA.INI"*"quality: best-speed"*"interlace: on"* ]] ||
        fail "the profile in \$HOME, as nobody: $out"
      grep -q "QUALITY=2" nobody-home/RUZEDA.INI 2>/dev/null || fail "nobody's profile in \$HOME was not written"
    else
      echo "the profile in \$HOME as nobody: not root, or nobody has a home; skipped"
    fi
    chmod 755 locked
  fi

  # Two runs at once: each one's choice is saved, though the other may change
  # it at once; neither is told "not saved".
  local round
  for round in 1 2 3 4 5 6; do
    printf '[PNG]\r\nQUALITY=0\r\n' >bin/RUZEDA.INI
    reviru options --quality best-size >race1.txt 2>&1 &
    reviru options --quality best-speed >race2.txt 2>&1
    wait $!
    ! grep -h "not saved" race1.txt race2.txt || fail "two options runs at once: 'not saved' for a saved choice"
  done

  # A profile that cannot be written, for any user: a folder in its place.
  rm bin/RUZEDA.INI && mkdir bin/RUZEDA.INI
  row "a profile that cannot be written" 1 "options not saved: the module could not write its profile .*RUZEDA.INI" "" -- options --quality best-size
  [ -d bin/RUZEDA.INI ] || fail "the folder in the profile's place was replaced"
  if windows; then cdrom_profile; fi
}

# Under Wine: the program and its module on a drive that Windows reports as a
# CD-ROM keep the profile in the Windows folder, and `options` then `encode`
# read it there. The drive exists only in a private copy of the Wine prefix
# (its registry, dosdevices and Windows folder; the system's DLLs linked),
# so that tests running beside this one see neither the drive nor the profile.
cdrom_profile() {
  local shared=${WINEPREFIX:-$HOME/.wine} prefix=$work/tmp/wine-cdrom
  if [ ! -f "$shared/system.reg" ]; then
    fail "the CD-ROM profile: no Wine prefix at $shared to copy"
    return
  fi
  rm -rf "$prefix" cdrom && mkdir -p "$prefix" cdrom
  # Other Wine programs run meanwhile: tar's status 1 says only that a file
  # (the registry, saved under a new name; a temporary) changed as it was read.
  local linked=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs) dir
  tar -C "$shared" "${linked[@]/#/--exclude=./}" --exclude='./drive_c/users/*/Temp/*' \
    --exclude='./drive_c/windows/temp/*' --exclude='./reg*.tmp' --ignore-failed-read -cf - . 2>tar.txt |
    tar -C "$prefix" -xf - 2>>tar.txt
  local copied=("${PIPESTATUS[@]}")
  if [ "${copied[0]}" -gt 1 ] || [ "${copied[1]}" -ne 0 ]; then
    fail "the CD-ROM profile: the Wine prefix could not be copied: $(cat tar.txt)"
    return
  fi
  for dir in "${linked[@]}"; do
    [ ! -e "$shared/$dir" ] || ln -s "$shared/$dir" "$prefix/$dir"
  done
  rm -f "$prefix"/drive_c/windows/[Rr][Uu][Zz][Ee][Dd][Aa].[Ii][Nn][Ii] "$prefix/dosdevices/d:"*
  ln -s "$PWD/cdrom" "$prefix/dosdevices/d:"
  cp bin/* cdrom/
  local saved_path=$reviru_path
  export WINEPREFIX=$prefix
  "${emulator[@]}" reg add 'HKLM\Software\Wine\Drives' /v d: /t REG_SZ /d cdrom /f >/dev/null 2>&1
  wineserver -w  # the drive's type is read when the prefix starts
  reviru_path='D:\reviru.exe'
  row "options, the module on a CD-ROM" 0 "" "none:cdrom/RUZEDA.INI" -- options --quality best-size --interlace on
  [[ $out == *'options saved in C:\windows\RUZEDA.INI'*"quality: best-size"*"interlace: on"* ]] ||
    fail "options on a CD-ROM: $out"
  grep -q '^QUALITY=1' "$prefix/drive_c/windows/RUZEDA.INI" && grep -q '^INTERLACE=1' "$prefix/drive_c/windows/RUZEDA.INI" ||
    fail "on a CD-ROM, the Windows folder's profile does not hold the choice: $(cat "$prefix/drive_c/windows/RUZEDA.INI" 2>&1)"
  row "encode, the module on a CD-ROM, this run's quality" 0 "" "png:cdrom.png none:cdrom/RUZEDA.INI" -- encode --quality best-speed image.bmp cdrom.png
  [ "$(png_facts cdrom.png)" = "interlaced superfast" ] ||
    fail "on a CD-ROM, the stored interlacing was lost: the file is $(png_facts cdrom.png)"
  reviru_path=$saved_path
  wineserver -w
  unset WINEPREFIX
  [ "$shared" = "$HOME/.wine" ] || export WINEPREFIX=$shared
  rm -rf "$prefix"
}

conventions() {
  local good=$data/basn2c08.png
  cp "$good" ./-dash.png
  run decode "$good" ref.bmp
  table_header
  "${emulator[@]}" "$reviru_path" decode - - <"$good" >piped.bmp 2>stderr.txt
  status=$?
  printf '| %-58s | %3s | %-90s | %s\n' "reviru decode - - <basn2c08.png >piped.bmp" "$status" "$(tr -d '\r' <stderr.txt)" "equal:piped.bmp:ref.bmp"
  [ $status -eq 0 ] && cmp -s piped.bmp ref.bmp || fail "decode - -: status $status, or the BMP differs"
  "${emulator[@]}" "$reviru_path" encode - piped.png <ref.bmp >/dev/null 2>stderr.txt
  status=$?
  printf '| %-58s | %3s | %-90s | %s\n' "reviru encode - piped.png <ref.bmp" "$status" "$(tr -d '\r' <stderr.txt)" "png:piped.png"
  [ $status -eq 0 ] && pngcheck -q piped.png >/dev/null || fail "encode - piped.png: status $status"
  row "-- ends the options" 0 "" "bmp:dash.bmp" -- decode -q -- -dash.png dash.bmp
  row "a name like an option" 2 "unknown option '-dash.png' (try 'reviru decode --help')" "" -- decode -dash.png dash2.bmp
  local command
  for command in info decode encode options caps; do
    row "$command refuses an unknown option" 2 "^reviru: unknown option '--bogus' (try 'reviru $command --help')$" "" -- $command --bogus x
  done
  row "reviru refuses an unknown option" 2 "^reviru: unknown option '--bogus' (try 'reviru --help')$" "" -- --bogus decode
  row "--version" 0 "" "" -- --version
  [[ $out == "reviru 1."* ]] || fail "--version says '$out'"
  row "-q says nothing" 0 "" "bmp:quiet.bmp" -- -q decode "$good" quiet.bmp
  [ -z "$out" ] || fail "-q printed '$out'"
  mkdir -p batch
  row "a batch with a damaged file" 1 "xs1n0g01.png: corrupted" "bmp:batch/basn2c08.bmp bmp:batch/basn0g01.bmp none:batch/xs1n0g01.bmp" -- decode "$good" "$data/xs1n0g01.png" "$data/basn0g01.png" -o batch
  [[ $out == *"2 converted, 1 failed"* ]] || fail "no batch summary: $out"
  run --help
  local phrase
  for phrase in "exit status" "2 a usage error" "alpha channels and tRNS transparency are dropped" \
      "16-bit samples" "colour profiles" "21844 pixels wide"; do
    [[ $(tr '\n' ' ' <<<"$out" | tr -s ' ') == *"$phrase"* ]] || fail "--help does not say '$phrase'"
  done
  # Said as the tools people know say it.
  row "the two-name form prints nothing" 0 "" "bmp:plain.bmp" -- decode "$good" plain.bmp
  [ -z "$out" ] || fail "the two-name form printed '$out'"
  row "-v names what it wrote" 0 "module .*, profile " "bmp:named.bmp" -- decode -v "$good" named.bmp
  [[ $out == *"basn2c08.png -> named.bmp"* ]] || fail "-v printed '$out'"
  row "flags in one word, the last one wins" 0 "" "bmp:vq.bmp" -- decode -vq "$good" vq.bmp
  [ -z "$out" ] || fail "-vq printed '$out'"
  row "a batch directory with a slash" 0 "module " "bmp:batch/basn2c08.bmp" -- -v decode "$good" -o batch/
  [[ $out == *"-> batch/basn2c08.bmp"* ]] || fail "-o batch/: printed '$out'"
  row "-o given twice" 2 "-o is given twice" "" -- decode "$good" -o batch -o .
  row "-o naming a file" 2 "ref.bmp: not a directory; nothing converted" "" -- decode "$good" -o ref.bmp
  row "-o naming a missing folder" 2 "no-such-dir: no such directory; nothing converted" "" -- decode "$good" -o no-such-dir
  row "no command" 2 "^reviru: no command given (try 'reviru --help')$" "" --
  [ -z "$out" ] || fail "no command: printed on standard output: $out"
  # At most 79 characters a line: a Windows console of 80 columns wraps a
  # line of 80 before its line end comes, which then leaves an empty line.
  local about wide
  for about in "" info decode encode options caps; do
    run $about --help
    wide=$(printf '%s\n' "$out" | awk 'length > 79')
    [ -z "$wide" ] || fail "reviru $about --help: lines over 79 columns: $wide"
  done
  cp ref.bmp kept.bmp
  snap kept.bmp
  row "-n keeps an existing output" 0 "" "same:kept.bmp" -- decode -n "$data/basn0g08.png" kept.bmp
  row "-n in a batch" 0 "" "same:batch/basn2c08.bmp bmp:batch/basn0g08.bmp" -- decode --no-clobber "$good" "$data/basn0g08.png" -o batch
  [[ $out == *"1 converted, 0 failed, 1 kept"* ]] || fail "-n batch summary: $out"
  row "options -q says nothing" 0 "" "" -- options -q --interlace off
  [ -z "$out" ] || fail "options -q printed '$out'"
  : >empty.bmp
  row "an empty BMP file" 1 "empty.bmp: not a BMP file (the file is empty)" "none:empty.png" -- encode empty.bmp empty.png
  # (Windows takes no control character in a name at all.)
  row "a name with a line feed is quoted" 1 "^reviru: 'line.nfeed.png': \(no such file\|not a valid file name on this system\)$" "" -- decode $'line\nfeed.png' lf.bmp
  [ "$(printf '%s\n' "$err" | grep -c '')" -eq 1 ] || fail "the name with a line feed made $(printf '%s\n' "$err" | grep -c '') lines"
  if ! windows; then
    row "a name that is not UTF-8 is quoted" 1 "^reviru: 'caf.xE9.png': no such file$" "" -- decode $'caf\xe9.png' cafe.bmp
  fi
  row "info shows the PNG's own form" 0 "" "" -- info "$data/tbbn3p08.png" "$data/basi6a16.png"
  [[ $out == *"PNG: palette, 8-bit samples, tRNS transparency, not interlaced; chunks IHDR gAMA PLTE tRNS bKGD IDAT IEND"* ]] ||
    fail "info tbbn3p08: $out"
  [[ $out == *"PNG: RGB and alpha, 16-bit samples, alpha channel, interlaced; chunks IHDR gAMA IDAT"* ]] ||
    fail "info basi6a16: $out"
}

# Waits until the process PID holds a file open in FOLDER: its output, which
# has no name there while it is made.
wait_for_output_file() {  # PID FOLDER
  local folder
  folder=$(cd "$2" && pwd)
  for _ in $(seq 1 600); do
    ls -l "/proc/$1/fd" 2>/dev/null | grep -q -- "-> $folder/" && return
    sleep 0.05
  done
}

# Interrupts during an encode: the handler removes the temporary output and
# the private module; SIGKILL leaves no temporary file either, as the output
# has no name until it is complete. Native only (Wine does not pass POSIX
# signals on).
interrupt() {
  if windows; then
    echo "interrupt: POSIX signals; not run under Wine"
    return
  fi
  convert -size 3000x3000 xc:gray +noise Random -type TrueColor BMP3:big.bmp
  mkdir -p out
  set -m  # background jobs of their own, which keep SIGINT
  local signal expected pid
  table_header
  for signal in INT TERM; do
    expected=$((128 + $(kill -l "$signal")))
    "$reviru_path" encode -v --quality best-size big.bmp out/big.png >stdout.txt 2>stderr.txt &
    pid=$!
    wait_for_output_file "$pid" out
    kill -"$signal" "$pid"
    wait "$pid"
    status=$?
    printf '| %-58s | %3s | %-90s | %s\n' "reviru encode --quality best-size big.bmp out/big.png; kill -$signal" "$status" "$(grep -v 'of this run' stderr.txt)" "none:out/big.png"
    [ $status -eq "$expected" ] || fail "SIG$signal: status $status, not $expected"
    [ -z "$(ls -A out)" ] || fail "SIG$signal: left in out: $(ls -A out)"
    [ -z "$(ls -A tmp)" ] || fail "SIG$signal: left in the temporary folder: $(ls -A tmp)"
  done

  # SIGKILL at several moments of encodes and decodes, into a folder of old
  # outputs: no file is left beside them, and each holds its old or new bytes.
  rm -rf out && mkdir -p out
  "$reviru_path" encode big.bmp old.png 2>/dev/null
  local round left moment
  for round in 1 2 3 4 5 6 7 8; do
    cp old.png out/big.png
    if [ $((round % 2)) -eq 1 ]; then
      "$reviru_path" encode --quality best-size big.bmp out/big.png 2>/dev/null &
    else
      "$reviru_path" decode old.png out/big.bmp 2>/dev/null &
    fi
    pid=$!
    wait_for_output_file "$pid" out
    moment=$(( (round - 1) / 2 * 2 ))
    sleep "0.$moment"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    cmp -s out/big.png old.png || pngcheck -q out/big.png >/dev/null 2>&1 ||
      fail "SIGKILL, round $round: out/big.png is neither the old nor a whole new file"
  done
  left=$(ls -A out | grep -v -x -e big.png -e big.bmp)
  printf '| %-58s | %3s | %-90s | %s\n' "8 encodes and decodes into out/, each killed by SIGKILL" "-" "$(printf '%s' "$left" | grep -c '') files left" "out/"
  [ -z "$left" ] || fail "SIGKILL left temporary files: $left"
  stale_private_folders

  # Ctrl-C in a -v batch logged to a file: the lines of the files done are
  # there. The second input is a FIFO, so the first one is known to be done
  # (and its line printed) once the tool opens it.
  rm -rf out log.txt && mkdir -p out && mkfifo held.png
  "$reviru_path" -v decode "$data/basn2c08.png" held.png -o out >log.txt 2>stderr.txt &
  pid=$!
  exec 3>held.png
  kill -INT "$pid"
  wait "$pid"
  status=$?
  exec 3>&-
  printf '| %-58s | %3s | %-90s | %s\n' "reviru -v decode basn2c08.png FIFO -o out >log.txt; kill -INT" "$status" "$(grep -v 'module ' stderr.txt)" "log.txt"
  [ $status -eq 130 ] || fail "Ctrl-C in a -v batch: status $status, not 130"
  grep -qx "$data/basn2c08.png -> out/basn2c08.bmp" log.txt ||
    fail "Ctrl-C in a -v batch: the log lost the line of the converted file: $(cat log.txt)"
  without_proc
  set +m
}

# The private module folders of the encodes killed above (a killed process
# removes nothing) go at the next run that makes one. What stays: a folder
# that a live run holds, though its id names no process here (a run in
# another process-id space that shares the folder), one of another user, and
# a file of that form.
stale_private_folders() {
  local killed dead holder
  killed=$(ls -d tmp/reviru-* 2>/dev/null | grep -c '')
  true & dead=$!
  wait $dead
  mkdir tmp/reviru-$dead-1 tmp/reviru-$dead-2
  : >tmp/reviru-$dead-3
  # A shared lock, as a run holds it, by a process that ends when killed.
  (flock -s 7 && exec sleep 600) 7<tmp/reviru-$dead-1 &
  holder=$!
  local kept="reviru-$dead-1 reviru-$dead-3 "
  if [ "$(id -u)" -eq 0 ]; then
    mkdir tmp/reviru-$dead-4 && chown nobody tmp/reviru-$dead-4
    kept="reviru-$dead-1 reviru-$dead-3 reviru-$dead-4 "
  fi
  local tries=0
  until [ "$(cat "/proc/$holder/comm" 2>/dev/null)" = sleep ] || [ $tries -ge 200 ]; do
    sleep 0.05
    tries=$((tries + 1))
  done
  "$reviru_path" encode --quality best-speed big.bmp out/next.png 2>/dev/null
  status=$?
  local after
  after=$(ls -A tmp | tr '\n' ' ')
  printf '| %-58s | %3s | %-90s | %s\n' "encode --quality best-speed, after $killed killed encodes' folders" "$status" "left in tmp: $after" "kept: $kept"
  [ $status -eq 0 ] || fail "the run after the kills: status $status"
  [ "$after" = "$kept" ] || fail "stale private folders: left $after, not $kept"
  kill $holder
  wait $holder 2>/dev/null
  rm -rf tmp/reviru-* out/next.png
}

# Where /proc is missing (a chroot, a bare container), a nameless output
# cannot be linked in: it is made under a temporary name beside the target,
# which SIGINT removes and a completed run renames. A private mount
# namespace hides /proc from the tool alone; it needs root.
without_proc() {
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "interrupt without /proc: needs root and mount namespaces; skipped"
    return
  fi
  if [ "$sanitized" = yes ]; then
    echo "interrupt without /proc: the sanitizer's run-time needs /proc; skipped"
    return
  fi
  # unshare and sh exec the tool: it keeps the process id of the job.
  local hide=(unshare -m sh -c 'mount -t tmpfs none /proc && exec "$@"' sh
              "$reviru_path" --module "$work/bin/$(basename "$module")")
  rm -rf out && mkdir -p out
  "${hide[@]}" encode -v --quality best-size big.bmp out/big.png >stdout.txt 2>stderr.txt &
  local pid=$! named=
  wait_for_output_file "$pid" out
  named=$(ls -A out)
  kill -INT "$pid"
  wait "$pid"
  status=$?
  printf '| %-58s | %3s | %-90s | %s\n' "without /proc: encode big.bmp out/big.png; kill -INT" "$status" "$(grep -v 'of this run' stderr.txt)" "made as: ${named:-(nothing seen)}"
  [[ $named == .reviru-*.tmp ]] || fail "without /proc: the output was not made under a temporary name: '$named'"
  [ $status -eq 130 ] || fail "without /proc, SIGINT: status $status, not 130"
  [ -z "$(ls -A out)" ] || fail "without /proc, SIGINT: left in out: $(ls -A out)"
  # Completed runs: new outputs, and replaced ones that keep their mode and
  # extended attributes.
  "$reviru_path" decode "$data/basn2c08.png" ref.bmp 2>/dev/null
  "$reviru_path" encode ref.bmp out/kept.png 2>/dev/null && chmod 640 out/kept.png
  local attributed=no
  setfattr -n user.comment -v kept out/kept.png 2>/dev/null && attributed=yes
  shell_row "without /proc: decode" 0 "" "equal:out/new.bmp:ref.bmp" "$(printf '%q ' "${hide[@]}") decode '$data/basn2c08.png' out/new.bmp"
  shell_row "without /proc: a replaced encode" 0 "" "png:out/kept.png mode:out/kept.png:640" "$(printf '%q ' "${hide[@]}") encode --quality best-speed ref.bmp out/kept.png"
  [ $attributed = no ] || [ "$(getfattr --only-values -n user.comment out/kept.png 2>/dev/null)" = kept ] ||
    fail "without /proc: the replaced output lost its user.comment"
  [ "$(ls -A out | tr '\n' ' ')" = "kept.png new.bmp " ] || fail "without /proc: out holds $(ls -A out | tr '\n' ' ')"
}

# A noise image large enough to fill a pipe (300 x 300, 270 KB as a BMP or PNG).
make_noise() {
  convert -size 300x300 xc:gray +noise Random -type TrueColor BMP3:noise.bmp
  run encode noise.bmp noise.png
  [ $status -eq 0 ] || fail "setup: encode noise.bmp: $err"
}

# Waits for the background process PID to end, TENTHS tenths of a second at
# most, then ends it by SIGKILL (a hang shows as status 137); its status in $status.
end_within() {  # TENTHS PID
  local tenth
  for tenth in $(seq 1 "$1"); do
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$2" 2>/dev/null
  wait "$2"
  status=$?
}

# The sanitizer build reserves more address space than a memory limit allows:
# such rows run only on the native tool of a build configured without one
# (--sanitized no).
memory_limits_work() {
  ! windows && [ "$sanitized" = no ]
}

# An input cut to half at several moments of its decode (a file still being
# copied): each run either refuses it, or gives the whole image it read;
# never exit 0 with rows the file did not hold.
changing() {
  convert -size 2500x2500 xc:gray +noise Random -type TrueColor BMP3:noise.bmp
  run encode noise.bmp whole.png
  run decode whole.png whole.bmp
  [ $status -eq 0 ] || fail "setup: decode whole.png: $err"
  local half=$(($(stat -c %s whole.png) / 2)) moment refused=0 whole=0
  table_header
  for moment in 0 0.02 0.05 0.1 0.15 0.2 0.3 0.4 0.6 0.8; do
    cp whole.png cut.png && rm -f cut.bmp
    "${emulator[@]}" "$reviru_path" decode cut.png cut.bmp >stdout.txt 2>stderr.txt &
    local pid=$!
    sleep "$moment"
    truncate -s "$half" cut.png
    wait "$pid"
    status=$?
    err=$(tr -d '\r' <stderr.txt)
    if [ $status -eq 0 ]; then
      whole=$((whole + 1))
      cmp -s cut.bmp whole.bmp || fail "cut after ${moment}s: exit 0, but the BMP is not the image read"
    else
      refused=$((refused + 1))
      [ ! -e cut.bmp ] || fail "cut after ${moment}s: refused, but cut.bmp was written"
      [ "$(printf '%s' "$err" | grep -c '')" -eq 1 ] || fail "cut after ${moment}s: not one line: $err"
    fi
  done
  printf '| %-58s | %3s | %-90s | %s\n' "reviru decode cut.png cut.bmp; cut to half, 10 moments" "-" "$refused refused, $whole decoded whole" "equal:cut.bmp:whole.bmp"
}

# The ACL and the extended attributes of a replaced output: a named user,
# the mask, a user.* attribute and the folder's default ACL, as getfacl and
# getfattr read them, and what the other account may read afterwards.
acl_and_attributes() {  # file
  getfacl -cp "$1" 2>/dev/null
  getfattr -d -m '^user\.' --absolute-names "$1" 2>/dev/null | grep -v '^# file'
}

attributes() {
  if windows || ! other_user; then
    echo "attributes: POSIX ACLs, run as root natively to have a second account"
    return
  fi
  cp "$data/basn2c08.png" a.png
  run decode "$data/basn0g08.png" old.bmp
  local kept
  table_header
  for kept in "" --in-place; do
    # Mode 600 with a named user who may read and write, and a group that may not.
    rm -f out.bmp && cp old.bmp out.bmp && chmod 600 out.bmp
    setfacl -m "g::---,u:$other_account:rw,m::rw" out.bmp
    setfattr -n user.comment -v "holiday 2026" out.bmp
    local before
    before=$(acl_and_attributes out.bmp)
    row "a named user, the mask and user.comment ${kept:-(rename)}" 0 "" "bmp:out.bmp" -- decode $kept a.png out.bmp
    [ "$(acl_and_attributes out.bmp)" = "$before" ] ||
      fail "${kept:-rename}: the ACL or attribute changed: $before -> $(acl_and_attributes out.bmp)"
    cmp -s out.bmp old.bmp && fail "${kept:-rename}: out.bmp was not replaced"
    eval "$(as_other "cat out.bmp")" >/dev/null 2>&1 || fail "${kept:-rename}: the named user can no longer read it"
  done

  # Root may give every attribute: security.* and trusted.* stay too.
  cp old.bmp root.bmp
  setfattr -n security.origin -v scanner root.bmp && setfattr -n trusted.origin -v scanner root.bmp
  row "root keeps security.* and trusted.*" 0 "" "bmp:root.bmp" -- decode a.png root.bmp
  local space
  for space in security trusted; do
    [ "$(getfattr --only-values -n $space.origin root.bmp 2>/dev/null)" = scanner ] ||
      fail "root lost the $space.origin attribute"
  done

  # A folder whose default ACL lets the other account in: the new file does
  # not take it from the folder, as the old file had no such entry.
  mkdir -p shared && cp old.bmp shared/out.bmp && chmod 600 shared/out.bmp
  setfacl -d -m "u:$other_account:rw" shared
  row "a folder's default ACL gives no new access" 0 "" "bmp:shared/out.bmp mode:shared/out.bmp:600" -- decode a.png shared/out.bmp
  getfacl -cp shared/out.bmp 2>/dev/null | grep -q "^user:$other_account" &&
    fail "the folder's default ACL reached the new file: $(getfacl -cp shared/out.bmp | tr '\n' ' ')"
  eval "$(as_other "cat shared/out.bmp")" >/dev/null 2>&1 && fail "the other account can read the new file"

  # An attribute that only root may set, on a file of the other account:
  # refused for that account, and kept by --in-place.
  mkdir -p theirs && cp old.bmp theirs/out.bmp && chown -R "$other_account:$(id -g "$other_account")" theirs
  setfattr -n security.origin -v scanner theirs/out.bmp
  snap theirs/out.bmp
  shell_row "an attribute this user cannot give" 1 "theirs/out.bmp: it has the extended attribute security.origin, which a new file of this user cannot get; give --in-place" "same:theirs/out.bmp" "$(as_other "\"\$reviru_path\" decode a.png theirs/out.bmp")"
  shell_row "the same with --in-place" 0 "" "bmp:theirs/out.bmp" "$(as_other "\"\$reviru_path\" decode --in-place a.png theirs/out.bmp")"
  [ "$(getfattr --only-values -n security.origin theirs/out.bmp 2>/dev/null)" = scanner ] ||
    fail "--in-place lost the security.origin attribute"
}

# Existing outputs that a rename would change: refused, or with --in-place
# written only once the new output is whole, with its space reserved first,
# under a lock against a second writer.
inplace() {
  local good=$data/basn2c08.png
  cp "$good" a.png
  cp "$data/basn0g08.png" b.png
  run decode a.png new-a.bmp
  run decode b.png new-b.bmp
  cp new-b.bmp one.bmp && ln one.bmp two.bmp
  snap one.bmp two.bmp
  table_header
  row "a hard link is refused" 1 "one.bmp: it has 2 hard links, which a new file in its place would not keep; give --in-place" "same:one.bmp same:two.bmp" -- decode a.png one.bmp
  row "--in-place writes into it" 0 "" "links:one.bmp:2 equal:one.bmp:new-a.bmp equal:two.bmp:new-a.bmp" -- decode --in-place a.png one.bmp
  convert new-a.bmp -type TrueColor BMP3:src.bmp
  run encode src.bmp new.png
  cp "$good" one.png && ln one.png two.png
  snap one.png two.png
  row "a hard link is refused, encoding" 1 "one.png: it has 2 hard links" "same:one.png same:two.png" -- encode src.bmp one.png
  row "--in-place, encoding" 0 "" "links:one.png:2 png:one.png equal:two.png:one.png" -- encode --in-place src.bmp one.png

  # Two writers of one hard-linked output: every round ends with one of the
  # two outputs whole, never a mix.
  local rounds=30 round mixed=0 ok=0
  windows && rounds=3
  for round in $(seq "$rounds"); do
    reviru decode --in-place a.png one.bmp 2>/dev/null & local first=$!
    reviru decode --in-place b.png one.bmp 2>/dev/null & local second=$!
    wait $first && ok=$((ok + 1))
    wait $second && ok=$((ok + 1))
    cmp -s one.bmp new-a.bmp || cmp -s one.bmp new-b.bmp || mixed=$((mixed + 1))
  done
  printf '| %-58s | %3s | %-90s | %s\n' "two runs of decode --in-place into one.bmp, $rounds rounds" "-" "$ok of $((2 * rounds)) succeeded" "$mixed mixed"
  [ $mixed -eq 0 ] || fail "two writers: $mixed of $rounds rounds left a mix of both outputs"
  [ $ok -ge "$rounds" ] || fail "two writers: only $ok runs succeeded"
  [ "$(stat -c %h one.bmp)" = 2 ] || fail "two writers: one.bmp has $(stat -c %h one.bmp) links"

  # The output swapped for a FIFO while the image is encoded: the in-place
  # write opens it without blocking and finds it is not the file inspected.
  if ! windows; then
    convert -size 2000x2000 xc:gray +noise Random -type TrueColor BMP3:slow.bmp
    cp new.png swap.png && ln swap.png swap-link.png
    "$reviru_path" encode --in-place --quality best-size slow.bmp swap.png >stdout.txt 2>stderr.txt &
    local pid=$!
    for _ in $(seq 1 600); do
      compgen -G '.reviru-*.tmp' >/dev/null && break
      sleep 0.05
    done
    rm swap.png && mkfifo swap.png
    end_within 300 "$pid"
    err=$(cat stderr.txt)
    judge "the output swapped for a FIFO" 1 "cannot write swap.png in place: it was replaced by another file meanwhile; it is unchanged" "fifo:swap.png png:swap-link.png" "reviru encode --in-place slow.bmp swap.png; swapped for a FIFO"
  fi

  # A full disk: a file system of 96 KB holding a 30 KB output with a second
  # link; the new output of 50 KB fits beside it as a temporary file, but not
  # into it as well, so the reservation fails before a byte of it changes.
  if windows || [ "$(id -u)" -ne 0 ]; then
    echo "inplace: a full disk needs a small tmpfs, which only root mounts here; skipped"
    return
  fi
  mkdir -p full
  if ! mount -t tmpfs -o size=96k tmpfs full 2>/dev/null; then
    echo "inplace: cannot mount a tmpfs here; the full-disk row is skipped"
    return
  fi
  convert -size 100x100 xc:gray +noise Random -type TrueColor BMP3:full/old.bmp
  ln full/old.bmp full/old-link.bmp
  convert -size 120x140 xc:gray +noise Random -type TrueColor PNG24:big.png
  snap full/old.bmp full/old-link.bmp
  row "--in-place on a full disk" 1 "cannot write full/old.bmp in place: no space left on the disk; it is unchanged" "same:full/old.bmp same:full/old-link.bmp" -- decode --in-place big.png full/old.bmp
  [ -z "$(ls -A full | grep -v '^old')" ] || fail "full disk: left in full: $(ls -A full)"
  umount full
}

# Inputs that are no files on a disk, inputs without end, standard output
# as the input or as a pipe that stops or blocks.
streams() {
  local good=$data/basn2c08.png
  run decode "$good" ref.bmp
  make_noise
  table_header
  if windows; then
    echo "streams: FIFOs and process substitutions are POSIX; not run under Wine"
  else
    mkfifo in.png
    shell_row "a FIFO given by name" 0 "" "equal:fifo.bmp:ref.bmp" "cat '$good' >in.png & reviru decode in.png fifo.bmp"
    shell_row "a process substitution" 0 "" "equal:subst.bmp:ref.bmp" "reviru decode <(cat '$good') subst.bmp"
    shell_row "info of /dev/zero" 1 "/dev/zero: not a PNG file" "" "reviru info /dev/zero"
  fi
  shell_row "endless zeros on standard input" 1 "not a PNG file" "none:zero.bmp" "reviru decode - zero.bmp </dev/zero"
  shell_row "endless zeros as a BMP" 1 "not a BMP file" "none:zero.png" "reviru encode - zero.png </dev/zero"
  if memory_limits_work; then
    shell_row "an endless PNG under a memory limit" 1 "out of memory" "none:endless.bmp" "ulimit -v 400000; { printf '\\211PNG\\r\\n\\032\\n'; cat /dev/zero; } | reviru decode - endless.bmp"
  fi

  cp "$good" same.png
  snap same.png
  shell_row "standard output appended to the input" 2 "standard output is the input 'same.png'" "same:same.png" "reviru decode same.png - >>same.png"
  cp "$good" rw.png
  snap rw.png
  shell_row "standard output on standard input's file" 2 "standard output is the input '-'" "same:rw.png" "reviru decode - - <rw.png 1<>rw.png"

  # A reader that stops early: the tool ends by SIGPIPE (on Windows as if it
  # did), and leaves no spool behind.
  shell_row "a reader that stops early, decode" 141 "" "" "reviru decode noise.png - | head -c 10 >/dev/null"
  shell_row "a reader that stops early, encode" 141 "" "" "reviru encode noise.bmp - | head -c 10 >/dev/null"
  if windows; then
    echo "streams: TMPDIR and POSIX signals; not run under Wine"
    return
  fi
  shell_row "a temporary folder that cannot be written" 0 "" "png:spooled.png" "TMPDIR=/nonexistent reviru encode noise.bmp - >spooled.png"

  # A write to standard output that blocks (a FIFO whose reader reads
  # nothing) does not hold the signals off.
  mkfifo blocked
  set -m
  local signal expected pid
  for signal in INT TERM; do
    expected=$((128 + $(kill -l "$signal")))
    exec 3<>blocked
    "$reviru_path" decode noise.png - >blocked 2>stderr.txt &
    pid=$!
    sleep 1
    kill -"$signal" "$pid"
    end_within 100 "$pid"
    exec 3<&-
    printf '| %-58s | %3s | %-90s | %s\n' "reviru decode noise.png - >blocked (never read); kill -$signal" "$status" "$(cat stderr.txt)" "-"
    [ $status -eq "$expected" ] || fail "SIG$signal during a blocked write: status $status, not $expected"
  done
  set +m
}

# Images at the module's limits, and reasons given right.
limits() {
  python3 - <<'PY'
import struct, zlib
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
def png(width, height, colour, rows, plte=b''):
    header = struct.pack('>IIBBBBB', width, height, 8, colour, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + (chunk(b'PLTE', plte) if plte else b'')
            + chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))
# One row of 21845 RGB pixels: 65535 bytes, a bitmap row of 65536 with its padding.
open('wide.png', 'wb').write(png(21845, 1, 2, b'\0' + bytes(21845 * 3)))
open('widest.png', 'wb').write(png(21844, 1, 2, b'\0' + bytes(21844 * 3)))
open('one-colour.png', 'wb').write(png(2, 2, 3, b'\0\0\0' * 2, b'\x10\x20\x30'))
# RLE8, 32767 x 32767, a full palette and the end-of-image code: 1080 bytes.
info = struct.pack('<IiiHHIIiiII', 40, 32767, 32767, 1, 8, 1, 2, 2835, 2835, 256, 0)
palette = b''.join(bytes([i, i, i, 0]) for i in range(256))
pixels = b'\x00\x01'
offset = 14 + len(info) + len(palette)
open('rle-huge.bmp', 'wb').write(b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset)
                                 + info + palette + pixels)
PY
  [ "$(stat -c %s rle-huge.bmp)" -eq 1080 ] || fail "rle-huge.bmp has $(stat -c %s rle-huge.bmp) bytes"
  table_header
  row "true colour one pixel too wide" 1 "wide.png: the image is too wide for the module (21845 pixels; at most 21844" "none:wide.bmp" -- decode wide.png wide.bmp
  row "true colour at the widest" 0 "" "" -- decode widest.png widest.bmp
  [ "$(stat -c %s widest.bmp)" -eq $((54 + 65532)) ] || fail "widest.bmp has $(stat -c %s widest.bmp) bytes"
  row "a palette of one colour" 0 "" "" -- info one-colour.png
  [[ $out == *"palette of 1 colour"$'\n'* ]] || fail "one colour: $out"
  if memory_limits_work; then
    # The image would take 1 GB, in the block the module gets.
    shell_row "RLE8 of 32767 x 32767 in 1080 bytes, 800 MB of memory" 1 "rle-huge.bmp: out of memory" "none:huge.png" "ulimit -v 800000; reviru encode rle-huge.bmp huge.png"
  fi
  if windows; then
    # A 32-bit process may or may not find 1 GB in one piece; either way it
    # ends cleanly.
    run encode rle-huge.bmp huge.png
    printf '| %-58s | %3s | %-90s | %s\n' "reviru encode rle-huge.bmp huge.png" "$status" "${err:-(nothing)}" "png:huge.png or none"
    if [ $status -eq 0 ]; then
      pngcheck -q huge.png >/dev/null || fail "rle-huge.bmp: huge.png does not pass pngcheck"
    elif [ $status -ne 1 ] || [[ $err != "reviru: rle-huge.bmp: out of memory"* ]] || [ -e huge.png ]; then
      fail "rle-huge.bmp: status $status: $err"
    fi
  fi
  if windows; then
    row "a name that is not valid here" 1 "not a valid file name" "" -- decode "$data/basn2c08.png" 'a|b.bmp'
    two_large_images
  fi
}

# A 32-bit reviru.exe converts a large image after another in one batch:
# 122 MB then 505 MB of pixels, each of which converts alone. It holds one
# block of each at a time, and may use the whole 4 GB that a 64-bit system
# gives a 32-bit program.
two_large_images() {
  python3 - <<'PY'
import struct, zlib
def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
def grey_png(name, width, height):
    # RGB rows of one grey, deflated row by row: a small file of many pixels.
    packer = zlib.compressobj(6)
    row = b'\0' + b'\x80' * (width * 3)
    data = b''.join(packer.compress(row) for _ in range(height)) + packer.flush()
    header = struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)
    with open(name, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', data)
                  + chunk(b'IEND', b''))
grey_png('first.png', 4940, 8240)
grey_png('second.png', 10524, 16000)
PY
  mkdir -p large
  row "two large images in one batch" 0 "" "" -- decode first.png second.png -o large
  local size want
  for want in "first 4940 8240" "second 10524 16000"; do
    set -- $want
    size=$(stat -c %s "large/$1.bmp" 2>/dev/null)
    [ "$size" = $((54 + ($2 * 3 + 3) / 4 * 4 * $3)) ] || fail "two large images: large/$1.bmp has ${size:-no} bytes"
  done
  [ "$(od -An -tu1 -j$((54 + 31572 * 8000 + 1000)) -N3 large/second.bmp 2>/dev/null | tr -s ' ')" = " 128 128 128" ] ||
    fail "two large images: the second BMP does not hold its grey"
  rm -rf large first.png second.png
}

names() {
  local good=$data/basn2c08.png grey=$data/basn0g08.png name
  table_header
  # Outside every ANSI code page: CJK, Greek, an emoji (beyond UTF-16's first plane).
  run decode "$good" ref.bmp
  for name in $'\xe7\x85\xa7\xe7\x89\x87' $'\xce\xa9mega' $'\xf0\x9f\x98\x80'; do
    cp "$good" "$name.png"
    row "$name: decode" 0 "" "equal:$name.bmp:ref.bmp" -- decode "$name.png" "$name.bmp"
    row "$name: encode" 0 "" "png:$name-back.png" -- encode "$name.bmp" "$name-back.png"
    cmp -s <(pixels "$name.bmp") <(pixels "$name-back.png") || fail "$name: the PNG made back shows other pixels"
    row "$name: -v shows the names" 0 "module " "" -- -v decode "$name.png" -o .
    [[ $out == *"$name.png -> ./$name.bmp"* ]] || fail "$name: -v printed '$out'"
  done
  # The program and its module in a folder of such a name: the module is
  # found beside the program, and its stored options reach the next encode.
  local moved=$PWD/$'\xe7\x85\xa7\xe7\x89\x87'-bin saved_path=$reviru_path
  mkdir -p "$moved"
  cp bin/* "$moved/"
  reviru_path="$moved/$(basename "$saved_path")"
  row "the module in a folder of that name: options" 0 "" "" -- options --interlace on
  [[ $out == *"interlace: on"* ]] || fail "options from $moved: $out"
  row "the module in a folder of that name: encode" 0 "" "png:moved.png" -- encode ref.bmp moved.png
  [ "$(png_facts moved.png)" = "interlaced default" ] || fail "the stored options were not used: $(png_facts moved.png)"
  reviru_path=$saved_path
  # A path of more than 300 characters, both ways and as the folder of -o.
  local part deep
  part=$(printf 'folder%.0s' {1..10})
  deep="$part-1/$part-2/$part-3/$part-4/$part-5"
  mkdir -p "$deep"
  [ $(( ${#PWD} + ${#deep} )) -gt 300 ] || fail "the deep path is only $(( ${#PWD} + ${#deep} )) characters"
  row "a 300-character path: decode" 0 "" "equal:$deep/deep.bmp:ref.bmp" -- decode "$good" "$deep/deep.bmp"
  row "a 300-character path: encode" 0 "" "png:$deep/deep.png" -- encode "$deep/deep.bmp" "$deep/deep.png"
  row "a 300-character path: -o" 0 "" "equal:$deep/basn2c08.bmp:ref.bmp" -- decode -q "$good" -o "$deep"
  row "a 300-character path, absolute" 0 "" "equal:$deep/abs.bmp:ref.bmp" -- decode "$good" "$PWD/$deep/abs.bmp"
  # Two inputs whose outputs are one file: the second is refused, the first kept.
  mkdir -p a b alias
  cp "$good" a/photo.png
  cp "$grey" b/PHOTO.PNG
  if windows; then
    # Names that differ only in case are one file on Windows.
    row "outputs that differ only in case" 1 "b/PHOTO.PNG: not converted: alias/PHOTO.bmp was written from another input" \
      "equal:alias/photo.bmp:ref.bmp" -- decode a/photo.png b/PHOTO.PNG -o alias
  else
    cp "$grey" b/other.png
    ln -s photo.bmp alias/other.bmp
    row "an output that is a link to another" 1 "b/other.png: not converted: alias/other.bmp was written from another input" \
      "equal:alias/photo.bmp:ref.bmp" -- decode a/photo.png b/other.png -o alias
  fi
  [[ $out == *"1 converted, 1 failed"* ]] || fail "alias batch summary: $out"
  # A list longer than any command line (Windows takes 32,767 characters).
  mkdir -p many out600 outstd
  local i list=() padding
  padding=$(printf 'x%.0s' {1..40})
  for i in $(seq -w 1 600); do
    cp "$data/basn0g01.png" "many/$i-$padding.png"
    list+=("$PWD/many/$i-$padding.png")
  done
  printf '%s\n' "${list[@]}" >list.txt
  [ "$(wc -c <list.txt)" -gt 32767 ] || fail "the list has only $(wc -c <list.txt) characters"
  row "600 files from a list" 0 "" "bmp:out600/001-$padding.bmp bmp:out600/600-$padding.bmp" -- decode --files-from list.txt -o out600
  [[ $out == "600 converted, 0 failed" ]] || fail "600 files: $out"
  [ "$(ls out600 | wc -l)" -eq 600 ] || fail "600 files: $(ls out600 | wc -l) outputs"
  # From standard input, in UTF-16 with CR LF (as Windows editors write),
  # together with the inputs on the command line.
  { printf '\xff\xfe'; printf '%s\r\n' "$name.png" "${list[0]}" | iconv -f UTF-8 -t UTF-16LE; } >list16.txt
  shell_row "a UTF-16 list on standard input" 0 "" "bmp:outstd/$name.bmp bmp:outstd/001-$padding.bmp bmp:outstd/basn0g08.bmp" \
    "reviru decode --files-from - '$grey' -o outstd <list16.txt"
  [[ $out == "3 converted, 0 failed" ]] || fail "UTF-16 list: $out"
  row "info from a list" 0 "" "" -- info --files-from list.txt
  [ "$(grep -c ': 32 x 32 pixels' <<<"$out")" -eq 600 ] || fail "info from a list: $(grep -c ': 32 x 32 pixels' <<<"$out") files described"
  row "a list that is missing" 2 "cannot read the list of files 'missing.txt': no such file; nothing done" "" -- decode --files-from missing.txt -o outstd
  if windows; then
    names_on_windows
  fi
}

# What only Windows has: cmd leaves wildcards to the program, file
# attributes, files held open by other programs, temporaries that no signal
# handler removed.
names_on_windows() {
  local good=$data/basn2c08.png
  mkdir -p pattern wild
  cp "$data"/basn0g0*.png pattern/
  "${emulator[@]}" cmd /c 'bin\reviru.exe -v decode pattern\BASN0G0*.PNG -o wild' >stdout.txt 2>stderr.txt
  status=$?
  out=$(tr -d '\r' <stdout.txt)
  err=$(tr -d '\r' <stderr.txt)
  judge "a wildcard through cmd" 0 "module " "bmp:wild/basn0g01.bmp bmp:wild/basn0g02.bmp bmp:wild/basn0g04.bmp bmp:wild/basn0g08.bmp" \
    'cmd /c "reviru.exe -v decode pattern\BASN0G0*.PNG -o wild"'
  [[ $out == *"4 converted, 0 failed" ]] || fail "wildcard: $out"
  "${emulator[@]}" cmd /c 'bin\reviru.exe decode pattern\nothing*.png -o wild' >stdout.txt 2>stderr.txt
  status=$?
  out=$(tr -d '\r' <stdout.txt)
  err=$(tr -d '\r' <stderr.txt)
  judge "a wildcard that matches nothing" 1 'reviru: pattern.nothing\*.png: no such file$' "" \
    'cmd /c "reviru.exe decode pattern\nothing*.png -o wild"'
  # A replaced output keeps the attributes the user gave it.
  run decode "$good" system.bmp
  "${emulator[@]}" cmd /c attrib +s system.bmp >/dev/null 2>&1
  row "a replaced output keeps its attributes" 0 "" "bmp:system.bmp" -- decode "$data/basn0g08.png" system.bmp
  [[ $("${emulator[@]}" cmd /c attrib system.bmp 2>/dev/null | tr -d '\r') == *S*system.bmp ]] || fail "system.bmp lost its system attribute"
  # An output that another program holds open.
  [ -n "$holder" ] || { fail "no --holder program given"; return; }
  run decode "$good" held.bmp
  snap held.bmp
  local before
  mkfifo hold.ctl
  "${emulator[@]}" "$holder" held.bmp <hold.ctl >hold.out &
  local holding=$!
  exec 5>hold.ctl
  local tries=0
  until [ -s hold.out ] || [ $tries -ge 100 ]; do sleep 0.1; tries=$((tries + 1)); done
  before=$(ls -A)
  row "an output held open by another program" 1 "cannot replace held.bmp: in use by another program" "same:held.bmp" -- decode "$data/basn0g08.png" held.bmp
  [ "$(ls -A)" = "$before" ] || fail "an output in use: files beside it changed: $(diff <(echo "$before") <(ls -A))"
  exec 5>&-
  wait $holding
  # Temporaries of processes that are gone go at the next run in their folder;
  # one that a running program holds open stays.
  mkdir -p stale
  : >stale/.reviru-999996-1.tmp
  : >stale/.reviru-999992-7.tmp
  : >stale/keep.tmp
  "${emulator[@]}" "$holder" stale/.reviru-999992-7.tmp <hold.ctl >hold.out &
  holding=$!
  exec 5>hold.ctl
  tries=0
  until [ -s hold.out ] || [ $tries -ge 100 ]; do sleep 0.1; tries=$((tries + 1)); done
  run decode "$good" stale/new.bmp
  local left
  left=$(cd stale && ls -A | tr '\n' ' ')
  printf '| %-58s | %3s | %-90s | %s\n' "reviru decode basn2c08.png stale/new.bmp" "$status" "${err:-(nothing)}" "left: $left"
  [ "$left" = ".reviru-999992-7.tmp keep.tmp new.bmp " ] || fail "stale temporaries: left $left"
  exec 5>&-
  wait $holding
  rm -f stale/.reviru-*
  # A kill during an encode leaves its temporary file and its private module
  # folder (nothing of the process runs then); the next run that writes into
  # that folder removes the file, the next that makes a private folder the folder.
  convert -size 4000x3000 gradient:red-blue -type TrueColor BMP3:slow.bmp
  mkdir -p killed
  "${emulator[@]}" "$reviru_path" encode --quality best-size slow.bmp killed/slow.png 2>/dev/null &
  local encoding=$! seen= after
  for tries in $(seq 1 2000); do
    seen=$(ls -A killed | grep '^\.reviru-.*\.tmp$')
    [ -n "$seen" ] || ! kill -0 $encoding 2>/dev/null || { sleep 0.01; continue; }
    break
  done
  kill -9 $encoding 2>/dev/null
  wait $encoding 2>/dev/null
  local id=${seen#.reviru-} temporary folders
  id=${id%%-*}
  temporary=$(winepath -u "$("${emulator[@]}" cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
  folders=$(ls -d "$temporary/reviru-$id-"* 2>/dev/null)
  [ -n "$folders" ] || fail "the killed encode (process $id) left no private folder in $temporary"
  run encode --quality best-speed ref.bmp killed/next.png
  after=$(ls -A killed | tr '\n' ' ')
  folders=$(ls -d "$temporary/reviru-$id-"* 2>/dev/null)
  printf '| %-58s | %3s | %-90s | %s\n' "kill -9 during an encode, then encode into its folder" "$status" "${err:-(nothing)}" "left: $after$folders"
  [ -n "$seen" ] || fail "the encode ended before its temporary file was seen"
  [ "$after" = "next.png " ] || fail "after a kill: left $after"
  [ -z "$folders" ] || fail "after a kill: the private folder $folders is left"
}

case $scenario in
  roundtrip) roundtrip ;;
  imagemagick) imagemagick ;;
  failures) failures_scenario ;;
  options) options ;;
  progress) progress ;;
  resolution) resolution ;;
  outputs) outputs ;;
  damaged) damaged ;;
  settings) settings ;;
  conventions) conventions ;;
  interrupt) interrupt ;;
  inplace) inplace ;;
  streams) streams ;;
  limits) limits ;;
  attributes) attributes ;;
  changing) changing ;;
  names) names ;;
  *) echo "unknown scenario $scenario" >&2; exit 2 ;;
esac
if [ $failures -ne 0 ]; then
  echo "$scenario: $failures failures" >&2
  exit 1
fi
echo "$scenario: passed"
