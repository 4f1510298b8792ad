#!/usr/bin/env bash
# Every path against its floor, in one run: each model against the bare
# Chebyshev evaluation and the ERFA calls it needs, -f builtin against a
# table, CSV, JSON and text against the bare sundisk_observe loop (and the
# CSV writer part by part: the digits' search, the numbers, the records), Python
# against that loop and against sunpy, points against sunpy.  The figures
# of the README and docs/performance.md come from its output.
# Usage: bench/report.sh [BUILD_DIR] [--no-sunpy]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
peers=${2:-}
bin=$build/bin
export PYTHONPATH=$build/lib/python3/dist-packages
for program in models_bench observe_loop points_bench writer_bench sundisk; do
  [ -x "$bin/$program" ] || { echo "report: build $bin/$program first" >&2; exit 1; }
done
echo "# $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), load $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo "## The models against their floors (bench/models_bench)"
"$bin/models_bench" --benchmark_min_time=0.2 2>/dev/null | sed -n '/^ratio/,$p'
echo
echo "## The writers against the bare loop (bench/series_bench.sh)"
"$root/bench/series_bench.sh" "$build"
echo
echo "## What a CSV series costs beyond its observations (bench/writer_bench)"
"$bin/writer_bench"
echo
echo "## Python against the C loop and sunpy (bench/python_bench.py)"
/usr/bin/python3 "$root/bench/python_bench.py" --observe-loop "$bin/observe_loop" $peers
echo
echo "## Points against sunpy (bench/points_peer.py)"
/usr/bin/python3 "$root/bench/points_peer.py" --points-bench "$bin/points_bench" $peers
