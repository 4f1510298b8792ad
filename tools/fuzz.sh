#!/usr/bin/env bash
# Runs every fuzz target under libFuzzer, built by clang with the address
# and undefined-behaviour sanitizers, for SUNDISK_FUZZ_SECONDS seconds each
# (default 30), side by side.  Fails on any crash, sanitizer report, leak or
# input slower than a second; the input is kept in build-fuzz/artifacts.
# New inputs go to build-fuzz/corpus, never into the committed seeds.
set -eu
. "$(dirname "$0")/setup.sh"
seconds=${SUNDISK_FUZZ_SECONDS:-30}
targets=(time_fuzz reader_fuzz driver_fuzz list_fuzz)

SUNDISK_TARGETS="${targets[*]}" sundisk_build build-fuzz \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSUNDISK_LIBFUZZER=ON \
  -DSUNDISK_SANITIZE=ON -DSUNDISK_WERROR=ON -DSUNDISK_BENCH=OFF -DSUNDISK_INSTALL_TEST=OFF

dir=$sundisk_root/build-fuzz
mkdir -p "$dir/artifacts"
pids=()
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  mkdir -p "$dir/corpus/$name"
  # stdin from /dev/null: a table path such as /dev/stdin must not wait.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$dir/bin/$t" -max_total_time="$seconds" -timeout=1 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$name-" \
    "$dir/corpus/$name" "$sundisk_root/fuzz/corpus/$name" </dev/null >"$dir/$name.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  log=$dir/${t%_fuzz}.log
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    corpus=$(ls "$dir/corpus/${t%_fuzz}" | wc -l)
    echo "sundisk: $t: ${runs:-?} inputs in ${seconds} s, no finding (corpus $corpus)" >&2
  else
    failed=1
    echo "sundisk: $t FAILED; the end of $log:" >&2
    tail -n 60 "$log" >&2
  fi
done
exit $failed
