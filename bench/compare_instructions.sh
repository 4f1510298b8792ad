#!/usr/bin/env bash
# Instructions of the same work in two builds, counted by callgrind (the
# count repeats exactly, whatever else the machine does): a whole run, a
# loop of sundisk_observe and a CSV series.
# Usage: bench/compare_instructions.sh OLD_BUILD NEW_BUILD
set -eu
old=$1 new=$2
command -v valgrind >/dev/null || { echo "compare_instructions: valgrind is not installed" >&2; exit 1; }
count() {  # count BUILD ARGS...: instructions of BUILD/bin/ARGS
  local build=$1
  shift
  local out
  out=$(mktemp)
  SUNDISK_TABLE=$build/share/sundisk/unxp2000.405 \
    valgrind --tool=callgrind --callgrind-out-file="$out" "$build/bin/$@" >/dev/null 2>&1
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1}'
  rm -f "$out"
}
row() {  # row LABEL ARGS...
  local label=$1
  shift
  local a b
  a=$(count "$old" "$@")
  b=$(count "$new" "$@")
  /usr/bin/python3 -c "print(f'| $label | {$a:,} | {$b:,} | {$b/$a:.3f} |')"
}
echo "| work | old instructions | new instructions | new/old |"
echo "|---|---|---|---|"
row "a whole run" sundisk 1999.12.31_17:21:13.2386_UT
row "sundisk_observe x 10^4" observe_loop 10000 classic 1
row "10^4 instants -o csv" sundisk 2000.01.01 -n 10000 -step 1m -o csv
row "10^3 instants -o csv -model iau" sundisk 2000.01.01 -n 1000 -step 1m -o csv -model iau
