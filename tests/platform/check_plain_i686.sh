#!/usr/bin/env bash
# Checks that a program or DLL of the cross-build runs on any i686: no
# function uses the SSE or MMX registers, or another instruction that the
# i686 lacks, except the vector loops (namespace vector_loops), which run only
# after CPUID has found SSE2. (tzcnt may stay: GCC writes it as rep bsf where
# only nonzero values reach it, which older processors run as bsf.)
# Usage: check_plain_i686.sh OBJDUMP FILE
set -euo pipefail
objdump=$1 file=$2
"$objdump" -d -C --no-show-raw-insn "$file" | awk -v file="$file" '
  /^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); next }
  /^ *[0-9a-f]+:\t/ {
    if (name ~ /vector_loops::/) next
    if ($0 ~ /%x?mm[0-9]|\t(movnti|[lms]fence|ldmxcsr|stmxcsr|prefetch[a-z0-9]*|fisttp[a-z]*|popcnt|lzcnt|movbe|emms)( |$)/) {
      if (!(name in seen)) { seen[name] = 1; print "needs more than i686: " name ": " $0; bad++ }
    }
  }
  END {
    if (bad) { print bad " functions of " file " need more than an i686" > "/dev/stderr"; exit 1 }
    print file ": plain i686 code outside the vector loops"
  }'
