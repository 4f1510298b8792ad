#!/usr/bin/python3
"""The program against the main peer on the same instants: sunpy's L0, B0,
P and earth_distance on an array of times, against one sundisk run that
reads the same instants as a list and writes CSV.

Usage: bench/peer_bench.py [BUILD_DIR] [COUNT]"""
import os
import subprocess
import sys
import time
import warnings

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
n = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
binary = os.path.join(build, "bin", "sundisk")

from astropy.utils import iers  # noqa: E402
iers.conf.auto_download = False
warnings.simplefilter("ignore")
import numpy as np  # noqa: E402
from astropy.time import Time  # noqa: E402
import sunpy.coordinates.sun as sun  # noqa: E402

# n instants 37 minutes apart from 2020, as ISO texts for both.
start = np.datetime64("2020-01-01T00:00:00")
stamps = start + np.arange(n) * np.timedelta64(37 * 60, "s")
texts = [str(s) for s in stamps]
times = Time(texts, scale="utc")

t0 = time.perf_counter()
peer = (sun.L0(times), sun.B0(times), sun.P(times), sun.earth_distance(times))
peer_s = time.perf_counter() - t0

# The same instants in the field notation every sundisk reads.
lines = "".join(s.replace("-", ".", 2).replace("T", "_") + "\n" for s in texts)
print(f"{n} instants: sunpy L0+B0+P+earth_distance {peer_s:.3f} s "
      f"({peer_s / n / 4 * 1e6:.0f} us per quantity per instant)")
for args in (["-model", "classic"], ["-model", "iau"], ["-model", "iau", "-j", "0"]):
    t0 = time.perf_counter()
    out = subprocess.run([binary, "-", "-o", "csv", *args], input=lines, text=True,
                         capture_output=True, check=True).stdout
    ours_s = time.perf_counter() - t0
    assert out.count("\n") - 1 == 2 * n
    print(f"  sundisk - -o csv {' '.join(args)}: {ours_s:.3f} s for every quantity of both "
          f"viewpoints, {peer_s / ours_s:.0f}x faster")
