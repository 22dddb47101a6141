#!/usr/bin/env bash
# Checks that a program or DLL of the cross-build runs on any i686: no
# function uses the SSE or MMX registers, or another instruction that the
# i686 lacks, except the vector loops (namespace vector_loops), which run only
# after CPUID has found SSE2, and libdeflate's variants for newer processors
# (adler32_sse2, adler32_avx2 and the like), which its own CPUID test picks.
# (tzcnt may stay: GCC writes it as rep bsf where
# only nonzero values reach it, which older processors run as bsf.) The
# function names come from FILE.debug where the file itself is stripped. The
# exception tables (.gcc_except_table) lie in the code section too; their
# bytes are data and are not read as instructions.
# Usage: check_plain_i686.sh TOOL_PREFIX FILE   (TOOL_PREFIX: i686-w64-mingw32-)
set -euo pipefail
prefix=$1 file=$2
symbols=$file
[ -f "$file.debug" ] && symbols=$file.debug
# Code addresses as eight hex digits, so that they compare as strings.
"${prefix}nm" -C -n --defined-only "$symbols" |
  awk '$2 ~ /^[tT]$/ && ($3 !~ /^\./ || $3 == ".gcc_except_table") { name = $0; sub(/^[^ ]+ [^ ]+ /, "", name); print $1 "\t" name }' \
  > "${TMPDIR:-/tmp}/plain_i686.$$"
trap 'rm -f "${TMPDIR:-/tmp}/plain_i686.$$"' EXIT
"${prefix}objdump" -d --no-show-raw-insn "$file" |
  awk -v file="$file" -v symbols="${TMPDIR:-/tmp}/plain_i686.$$" '
  BEGIN {
    FS = "\t"
    while ((getline line < symbols) > 0) { split(line, f, "\t"); count++; at[count] = f[1]; name[count] = f[2] }
    current = 0
  }
  /^ *[0-9a-f]+:\t/ {
    address = $1; gsub(/[ :]/, "", address)
    while (length(address) < 8) address = "0" address
    while (current < count && at[current + 1] <= address) current++
    function_name = current > 0 ? name[current] : "(no symbol)"
    # Exception tables lie among the code; their bytes are data, not instructions.
    if (function_name == ".gcc_except_table") next
    if (function_name ~ /vector_loops::/) next
    if (function_name ~ /^[a-z0-9_]+_(sse2|avx2|avx512[a-z0-9_]*|pclmul[a-z0-9_]*|bmi2)$/) next
    if ($0 ~ /%[xyz]?mm[0-9]|\t(shrx|shlx|sarx|bzhi|pdep|pext|rorx|andn|bls[a-z]+|bextr|movnti|[lms]fence|ldmxcsr|stmxcsr|prefetch[a-z0-9]*|fisttp[a-z]*|popcnt|lzcnt|movbe|emms)( |$)/) {
      if (!(function_name in seen)) { seen[function_name] = 1; print "needs more than i686: " function_name ": " $0; bad++ }
    }
  }
  END {
    if (count == 0) { print "no function names for " file > "/dev/stderr"; exit 1 }
    if (bad) { print bad " functions of " file " need more than an i686" > "/dev/stderr"; exit 1 }
    print file ": plain i686 code outside the vector loops"
  }'
