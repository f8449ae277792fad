#!/usr/bin/env bash
# The .COM's code holds no coprocessor instruction, so that a 386 without a
# 387 runs it: every object that goes into it, disassembled as the 16-bit
# code it is, names no x87 mnemonic (they all start with f; wait as well).
# Usage: no_x87_test.sh DOS_BUILD: every object the DOS build made, but
# VTCHECK.COM's own.
set -euo pipefail
mapfile -t objects < <(find "$1" \( -name '*.o' -o -name '*.obj' \) -not -path '*/vtcheck_com.dir/*' | sort)
if [ ${#objects[@]} -lt 5 ]; then
  echo "only ${#objects[@]} objects in $1: is it the DOS build?"
  exit 1
fi
set -- "${objects[@]}"
found=0
for object in "$@"; do
  hits=$(objdump -d -M i8086 "$object" |
    awk -F'\t' 'NF >= 3 { split($3, w, " "); if (w[1] ~ /^(f|wait$)/) print "  " $1 " " $3 }')
  if [ -n "$hits" ]; then
    echo "$(basename "$object"): x87 instructions"
    echo "$hits"
    found=1
  fi
done
[ "$found" = 0 ] && echo "$# objects: no x87 instruction"
exit "$found"
