#!/usr/bin/python3
"""The Python module's speed: sundisk.observe per model against
sundisk_observe_with in a bare C loop (bench/observe_loop.c) on the same
instants, and against sunpy's L0, B0, P and earth_distance on one array of
them.

Usage: PYTHONPATH=build/lib/python3/dist-packages bench/python_bench.py
           [--n 10000] [--observe-loop build/bin/observe_loop] [--no-sunpy]
           [--threads]

One thread throughout, on one CPU (--threads adds threads=0 on every core); sundisk's figures and the
C loop's are the best of 5 runs in each of 3 rounds taken in turn, sunpy's
one run of each function (some seconds each).
"""
import argparse
import os
import re
import subprocess
import time
import warnings

import numpy as np

import sundisk

MODELS = ("classic", "iau", "almanac")


def best_of(repeats, f):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - start)
    return best


def c_loop_ns(path, n, model):
    out = subprocess.run([path, str(n), model, "5"], capture_output=True, text=True,
                         check=True).stdout
    return float(re.search(r"([0-9.]+) ns each", out).group(1))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--n", type=int, default=10_000, help="instants (default 10000)")
    ap.add_argument("--observe-loop", default=os.path.join(here, "..", "build", "bin", "observe_loop"))
    ap.add_argument("--no-sunpy", action="store_true", help="skip the sunpy timings")
    ap.add_argument("--threads", action="store_true", help="also time threads=0")
    ap.add_argument("--rounds", type=int, default=3, help="rounds of best-of-5 (default 3)")
    ap.add_argument("--cpu", type=int, default=None,
                    help="the one CPU to run on, the C loop too (default: the current one; "
                         "-1: any)")
    args = ap.parse_args()
    n = args.n
    if args.cpu != -1 and hasattr(os, "sched_setaffinity"):
        # One core for every contender: a thread moved between cores in a
        # run is noise, not speed.
        cpu = args.cpu if args.cpu is not None else os.sched_getaffinity(0).pop()
        os.sched_setaffinity(0, {cpu})

    # The instants of observe_loop: a minute apart from 2000.01.01 UTC.
    times = np.datetime64("2000-01-01T00:00") + np.arange(n) * np.timedelta64(1, "m")
    table = sundisk.Table()
    have_loop = os.access(args.observe_loop, os.X_OK)
    per = {}
    print(f"sundisk.observe, {n} instants (datetime64 in, one thread, best of 5):")
    print(f"  {'model':8} {'Python ns':>10} {'C loop ns':>10} {'ratio':>7}")
    for model in MODELS:
        sundisk.observe(times[:100], table=table, model=model)  # the table's pages in memory
        # Rounds of the two in turn, so that a busy moment of the machine
        # does not fall on one of them only.
        py = c = float("inf")
        for _ in range(args.rounds):
            py = min(py, best_of(5, lambda: sundisk.observe(times, table=table, model=model)))
            if have_loop:
                c = min(c, c_loop_ns(args.observe_loop, n, model))
        py = py / n * 1e9
        per[model] = py
        c = c if have_loop else float("nan")
        print(f"  {model:8} {py:10.0f} {c:10.0f} {py / c:7.3f}")
    epoch = sundisk.to_epoch(times)
    with_epoch = best_of(5, lambda: sundisk.observe(epoch, table=table, time_format="tai"))
    convert = best_of(5, lambda: sundisk.to_epoch(times))
    print(f"  classic from epoch floats: {with_epoch / n * 1e9:.0f} ns/instant; the datetime64 "
          f"conversion alone {convert / n * 1e9:.1f} ns/instant")
    if args.threads:
        if hasattr(os, "sched_setaffinity"):
            os.sched_setaffinity(0, range(os.cpu_count() or 1))
        threads = os.cpu_count() or 1
        for model in MODELS:
            s = best_of(5, lambda: sundisk.observe(times, table=table, model=model, threads=0))
            print(f"  {model} with threads=0 ({threads} cores): {s / n * 1e9:.0f} ns/instant")

    if args.no_sunpy:
        return
    from astropy.time import Time
    from astropy.utils import iers
    iers.conf.auto_download = False
    warnings.simplefilter("ignore")
    from sunpy.coordinates import sun

    t = Time(times, scale="utc")
    sun.L0(t[:10])  # imports and caches warmed, as sundisk's were
    spent = {}
    for f in (sun.L0, sun.B0, sun.P, sun.earth_distance):
        spent[f.__name__] = best_of(1, lambda: f(t))
    total = sum(spent.values())
    print(f"sunpy on the same {n} instants (astropy Time, one run each): "
          f"{', '.join(f'{k} {v:.2f} s' for k, v in spent.items())}; together {total:.2f} s, "
          f"{total / n * 1e6:.0f} us/instant")
    for model in ("iau", "classic"):
        print(f"  sundisk.observe ({model}: both views, every field) is "
              f"{total / n * 1e9 / per[model]:.0f}x faster than the four together")


if __name__ == "__main__":
    main()
