"""The iau site with an IERS Earth orientation file against astropy's
EarthLocation.get_gcrs_posvel given the same file: within 1 m and 0.1 mm/s
from 1962 to 2022, and UT1 - UTC as astropy interpolates it."""
import os
import subprocess

import numpy as np
import pytest

PROBE = os.environ.get("SUNDISK_EOP_PROBE", "")
# Debian's astropy ships the IERS EOP 14 C04 series as its IERS-B table.
C04 = os.environ.get("SUNDISK_EOP_C04",
                     "/usr/lib/python3/dist-packages/astropy/utils/iers/data/eopc04_IAU2000.62-now")
EPOCH_JD = 2443144.5

pytestmark = [pytest.mark.skipif(not PROBE, reason="no EOP probe"),
              pytest.mark.skipif(not os.path.isfile(C04), reason="no EOP C04 file")]


def instants(n, first, last, seed):
    from astropy.time import Time
    rng = np.random.default_rng(seed)
    jd = np.sort(rng.uniform(Time(first).jd, Time(last).jd, n))
    return Time(jd, format="jd", scale="tai")


def probe(path, t, sites):
    lines = "".join("%r %r %r %r\n" % ((tj.jd1 - EPOCH_JD + tj.jd2) * 86400.0, *s)
                    for tj in t for s in sites)
    out = subprocess.run([PROBE, path], input=lines, capture_output=True, text=True,
                         check=True).stdout.splitlines()
    return out


SITES = [(-118.0577, 34.2241, 1742.0), (104.1, -25.3, 0.0), (10.0, 78.9, 500.0)]


def test_the_site_agrees_with_astropy_given_the_same_file():
    import astropy.units as u
    from astropy.coordinates import EarthLocation
    from astropy.utils import iers
    iers.conf.auto_download = False
    table = iers.IERS_B.open(C04)
    # Away from the file's last day, and two days from each UTC step before
    # 1972, where astropy interpolates UT1 - UTC across the step (sundisk
    # interpolates UT1 - TAI, which has none).
    t = instants(120, "1962-01-03", "2022-11-20", 2023)
    out = probe(C04, t, SITES)
    worst_p = worst_v = 0.0
    with iers.earth_orientation_table.set(table):
        for i, tj in enumerate(t):
            for j, (lon, lat, alt) in enumerate(SITES):
                got = np.array([float(x) for x in out[i * len(SITES) + j].split()])
                loc = EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, alt * u.m)
                pos, vel = loc.get_gcrs_posvel(tj)
                dp = np.linalg.norm(got[:3] - pos.xyz.to_value(u.m))
                dv = np.linalg.norm(got[3:] - vel.xyz.to_value(u.m / u.s))
                if dp > worst_p:
                    worst_at = (tj.utc.isot, lon, lat, dp)
                worst_p, worst_v = max(worst_p, dp), max(worst_v, dv)
    print("worst: %.3g m, %.3g mm/s" % (worst_p, worst_v * 1e3), worst_at)
    assert worst_p < 1.0
    assert worst_v < 1e-4


def test_outside_the_file_there_is_no_answer():
    from astropy.time import Time
    t = Time(["1961-06-01T00:00:00", "2040-01-01T00:00:00"], scale="tai")
    for line in probe(C04, t, SITES[:1]):
        assert line.startswith("error ") and "outside the Earth orientation file" in line
