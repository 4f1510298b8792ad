#!/usr/bin/python3
"""Points on the disk in one run: sunpy's Helioprojective ->
HeliographicStonyhurst on 10^5 points, sundisk.convert_points (every
field) on 10^5 and 10^6, and the C batch (build/bin/points_bench); best of
three each.

Usage: PYTHONPATH=build/lib/python3/dist-packages bench/points_peer.py
           [--points-bench build/bin/points_bench] [--no-sunpy]
"""
import argparse
import os
import re
import subprocess
import warnings

import numpy as np

import sundisk
from python_bench import best_of  # this folder's, beside this script

WHEN = "2024-04-08T18:17:00"




def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--points-bench",
                    default=os.path.join(here, "..", "build", "bin", "points_bench"))
    ap.add_argument("--no-sunpy", action="store_true", help="skip the sunpy timing")
    args = ap.parse_args()

    # The C benchmark's points: a square of +-900 arcsec, some past the limb.
    rng = np.random.default_rng(1)
    x, y = rng.uniform(-900, 900, 10**6), rng.uniform(-900, 900, 10**6)
    t = sundisk.parse_time(WHEN + "Z")
    table = sundisk.Table()
    for n in (10**5, 10**6):
        s = best_of(3, lambda: sundisk.convert_points(t, x[:n], y[:n], time_format="tai",
                                                      table=table, model="iau"))
        print(f"sundisk.convert_points, {n} points, every field: {n / s / 1e6:.2f} M points/s")

    if not args.no_sunpy:
        warnings.simplefilter("ignore")
        from astropy.utils import iers
        iers.conf.auto_download = False
        import astropy.units as u
        from astropy.coordinates import SkyCoord
        from astropy.time import Time
        from sunpy.coordinates import frames
        obstime = Time(WHEN, scale="utc")
        hpc = frames.Helioprojective(observer="earth", obstime=obstime)
        hgs = frames.HeliographicStonyhurst(obstime=obstime)
        n = 10**5
        c = SkyCoord(x[:n] * u.arcsec, y[:n] * u.arcsec, frame=hpc)
        s = best_of(3, lambda: c.transform_to(hgs))
        print(f"sunpy Helioprojective -> HeliographicStonyhurst, {n} points: "
              f"{n / s / 1e6:.3f} M points/s")

    if os.path.exists(args.points_bench):
        out = subprocess.run([args.points_bench, "--benchmark_repetitions=3",
                              "--benchmark_min_time=0.3"], capture_output=True, text=True,
                             check=True).stdout
        rates = {}
        for line in out.splitlines():
            m = re.match(r"(\w+?)\s.*items_per_second=([\d.]+)([kM]?)/s", line)
            if m and not re.search(r"_(mean|median|stddev|cv)$", m.group(1)):
                scale = {"": 1e-6, "k": 1e-3, "M": 1}[m.group(3)]
                rates[m.group(1)] = max(rates.get(m.group(1), 0), float(m.group(2)) * scale)
        for name, rate in rates.items():
            print(f"points_bench {name}: {rate:.2f} M points/s")


if __name__ == "__main__":
    main()
