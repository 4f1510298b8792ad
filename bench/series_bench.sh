#!/usr/bin/env bash
# Series throughput of the program against sundisk_observe in a bare C loop
# (each the best of three runs, measured in the same run of this script),
# the scaling of -j, and the peak memory of a long series.
# Usage: bench/series_bench.sh [BUILD_DIR] [COUNT]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
n=${2:-1000000}
bin=$build/bin
best() {  # best COMMAND...: the shortest wall time of three runs, seconds
  local b="" s start end
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    s=$(/usr/bin/python3 -c "print($end - $start)")
    b=$(/usr/bin/python3 -c "print(min(float('${b:-inf}'), $s))")
  done
  echo "$b"
}
# The loop's own clock, without the process start the program's runs carry.
loop_ns=$("$bin/observe_loop" "$n" classic 3 | sed -n 's/.*, \([0-9]*\) ns each.*/\1/p')
echo "sundisk_observe in a C loop: ${loop_ns} ns an instant (best of 3)"
rate() {  # rate LABEL ROWS_PER_INSTANT ARGS...: rows per second and the ratio to the loop
  local label=$1 per=$2
  shift 2
  local s
  s=$(best "$bin/sundisk" 2000.01.01 -n "$n" -step 1m "$@")
  /usr/bin/python3 -c "
s = $s; n = $n; per = $per; loop = $loop_ns * 1e-9
print(f'$label: {s:.3f} s, {n*per/s/1e6:.2f} M rows/s, {s/n*1e9:.0f} ns an instant, {s/n/loop:.2f}x the loop')"
}
rate "sundisk -o csv (two rows an instant)" 2 -o csv
rate "sundisk -o json (a line an instant)" 1 -o json
rate "sundisk -o text (a report an instant)" 1
cores=$(nproc)
for j in 2 4 8 16; do
  [ "$j" -le "$cores" ] || break
  rate "sundisk -o csv -j $j" 2 -o csv -j "$j"
done
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "peak resident size of 10^7 instants, -o csv: %M KB" \
    "$bin/sundisk" 2000.01.01 -n 10000000 -step 1m -o csv >/dev/null
fi
