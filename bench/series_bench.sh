#!/usr/bin/env bash
# Series throughput of the program against sundisk_observe in a bare C loop,
# the scaling of -j, and the peak memory of a long series.
# Usage: bench/series_bench.sh [BUILD_DIR] [COUNT]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
n=${2:-1000000}
bin=$build/bin
"$bin/observe_loop" "$n" classic 1
rate() {  # rate LABEL UNITS_PER_INSTANT ARGS...: instants (or rows) per second of one run
  local label=$1 per=$2
  shift 2
  local start end
  start=$(date +%s.%N)
  "$bin/sundisk" 2000.01.01 -n "$n" -step 1m "$@" >/dev/null
  end=$(date +%s.%N)
  /usr/bin/python3 -c "import sys; s=$end-$start; print(f'$label: {s:.3f} s, {$n*$per/s/1e6:.2f} M/s')"
}
rate "sundisk -o csv, rows" 2 -o csv
rate "sundisk -o json, instants" 1 -o json
rate "sundisk -o text, instants" 1
cores=$(nproc)
for j in 1 2 4 8 16; do
  [ "$j" -le "$cores" ] || break
  rate "sundisk -o csv -j $j, rows" 2 -o csv -j "$j"
done
if [ -x /usr/bin/time ]; then
  /usr/bin/time -f "peak resident size of 10^7 instants, -o csv: %M KB" \
    "$bin/sundisk" 2000.01.01 -n 10000000 -step 1m -o csv >/dev/null
fi
