#!/usr/bin/env bash
# A whole sundisk run against the least a run must do (bench/minimal_run.c),
# paired over many runs with hyperfine.
# Usage: bench/run_bench.sh [BUILD_DIR] [RUNS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-300}
table=$build/share/sundisk/unxp2000.405
minimal=$build/bin/minimal_run
command -v hyperfine >/dev/null || { echo "run_bench: hyperfine is not installed (apt-get install hyperfine)" >&2; exit 1; }
[ -x "$minimal" ] || { echo "run_bench: build $minimal first" >&2; exit 1; }
hyperfine -N --warmup 20 --runs "$runs" \
  --export-json "$build/run_bench.json" \
  "$minimal $table" \
  "$build/bin/sundisk 1999.12.31_17:21:13.2386_UT"
/usr/bin/python3 - "$build/run_bench.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
c, s = (x["median"] for x in r)
print(f"median wall time: minimal C {c*1e3:.3f} ms, sundisk {s*1e3:.3f} ms, ratio {s/c:.2f}")
PY
