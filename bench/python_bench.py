#!/usr/bin/python3
"""The Python module's speed: sundisk.observe against sunpy's L0, B0, P and
earth_distance on one array of instants, and against sundisk_observe in a
bare C loop (bench/observe_loop.c).

Usage: PYTHONPATH=build/lib/python3/dist-packages bench/python_bench.py
           [--n 100000] [--observe-loop build/bin/observe_loop] [--no-sunpy]
"""
import argparse
import os
import re
import subprocess
import time
import warnings

import numpy as np

import sundisk


def best_of(repeats, f):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        f()
        best = min(best, time.perf_counter() - start)
    return best


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--n", type=int, default=100_000, help="instants (default 100000)")
    ap.add_argument("--observe-loop", default=os.path.join(here, "..", "build", "bin", "observe_loop"))
    ap.add_argument("--no-sunpy", action="store_true", help="skip the sunpy timings")
    args = ap.parse_args()
    n = args.n

    # The instants of observe_loop: a minute apart from 2000.01.01 UTC.
    times = np.datetime64("2000-01-01T00:00") + np.arange(n) * np.timedelta64(1, "m")
    table = sundisk.Table()
    sundisk.observe(times[:100], table=table)  # the table's pages in memory

    epoch = sundisk.to_epoch(times)
    convert = best_of(5, lambda: sundisk.to_epoch(times))
    with_datetime64 = best_of(5, lambda: sundisk.observe(times, table=table))
    with_epoch = best_of(5, lambda: sundisk.observe(epoch, table=table, time_format="tai"))
    threads = os.cpu_count() or 1
    threaded = best_of(5, lambda: sundisk.observe(times, table=table, threads=0))
    print(f"sundisk.observe, {n} instants:")
    print(f"  datetime64 in:          {with_datetime64:8.4f} s  {with_datetime64 / n * 1e9:7.0f} ns/instant")
    print(f"  epoch floats in:        {with_epoch:8.4f} s  {with_epoch / n * 1e9:7.0f} ns/instant")
    print(f"  datetime64 conversion:  {convert:8.4f} s  {convert / n * 1e9:7.1f} ns/instant")
    print(f"  threads=0 ({threads} cores):   {threaded:8.4f} s  {threaded / n * 1e9:7.0f} ns/instant")

    if os.access(args.observe_loop, os.X_OK):
        out = subprocess.run([args.observe_loop, str(n)], capture_output=True, text=True,
                             check=True).stdout
        c_ns = float(re.search(r"([0-9.]+) ns each", out).group(1))
        print(f"sundisk_observe in a C loop: {c_ns:.0f} ns/instant; "
              f"the module (datetime64 in) takes {with_datetime64 / n * 1e9 / c_ns:.2f}x that")

    if args.no_sunpy:
        return
    from astropy.time import Time
    from astropy.utils import iers
    iers.conf.auto_download = False
    warnings.simplefilter("ignore")
    from sunpy.coordinates import sun

    t = Time(times, scale="utc")
    spent = {}
    for f in (sun.L0, sun.B0, sun.P, sun.earth_distance):
        spent[f.__name__] = best_of(1, lambda: f(t))
    total = sum(spent.values())
    print(f"sunpy {', '.join(f'{k} {v:.2f} s' for k, v in spent.items())}; together {total:.2f} s")
    print(f"sundisk.observe is {total / with_datetime64:.0f}x faster than the four together "
          f"({total / threaded:.0f}x with threads=0)")


if __name__ == "__main__":
    main()
