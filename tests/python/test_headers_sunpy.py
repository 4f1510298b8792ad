"""The observer each fixture header names, as sundisk reads it (the probe,
through the C API, converted to hgs in the iau model) and as sunpy 4.1
reads it (Map(numpy.zeros((2, 2)), header).observer_coordinate), within
1 km and 0.05 arcsec; and the check's verdict on the headers known to
disagree with themselves.

Two things are aligned first, each for a reason of its own:
- the instant: sundisk reads DATE-AVG, else T_OBS, before DATE-OBS; sunpy
  takes DATE-OBS.  The header given to sunpy has DATE-OBS set to sundisk's
  instant (UTC), so both place the same observer at the same time;
- the Earth's rotation: UT1 taken as UTC and no polar motion, as sundisk's
  itrs has them;
- the Earth: sunpy's own (ERFA's epv00) lies thousands of km from the DE405
  table's, some 1e-7 rad of hgs longitude; sunpy is given the table's Earth
  and the stable helpers of test_frames_sunpy.py, as there.
"""
import os
import subprocess
import sys
import warnings

import numpy as np
import pytest

sys.path.insert(0, os.path.dirname(__file__))
from test_frames_sunpy import stable_helpers  # noqa: E402

PROBE = os.environ.get("SUNDISK_HEADER_PROBE", "")
FIXTURES = os.environ.get("SUNDISK_HEADER_FIXTURES", "")
pytestmark = pytest.mark.skipif(not PROBE or not FIXTURES, reason="SUNDISK_HEADER_PROBE not set")

KM, ARCSEC = 1.0, 0.05
# Fixture, the set sundisk and sunpy both take.
CASES = [("aia_171_level1.header", "hae"), ("aia_171_extension.fits", "hae"),
         ("hmi_resampled.header", "hgc"), ("suvi_l2_ci195.header", "itrs"),
         ("eui_fsi304.header", "hci"), ("euvi_stereo_a.header", "hgs"),
         ("swap_proba2.header", "hgs"), ("mdi_ic.header", "hgc"), ("eit_195.header", "hae"),
         ("eit_195_no_observer.header", "earth")]


def probe(name, *args):
    r = subprocess.run([PROBE, os.path.join(FIXTURES, name), *args], capture_output=True,
                       text=True, check=False)
    assert r.returncode == 0, r.stdout + r.stderr
    out = {}
    for line in r.stdout.splitlines():
        key, _, rest = line.partition(" ")
        out.setdefault(key, rest)
    return out, r.stdout


def header_of(name):
    from astropy.io import fits
    path = os.path.join(FIXTURES, name)
    if name.endswith(".fits"):
        with fits.open(path) as f:
            return next(h.header.copy() for h in f if "DSUN_OBS" in h.header)
    return fits.Header.fromtextfile(path)


@pytest.fixture(scope="module")
def sunpy_with_the_tables_earth():
    warnings.simplefilter("ignore")
    # sundisk's itrs: UT1 taken as UTC, no polar motion.
    from astropy.utils import iers
    iers.conf.auto_download = False
    table = iers.IERS_B.open()
    for column in ("UT1_UTC", "PM_x", "PM_y"):
        table[column] = 0 * table[column]
    iers.earth_orientation_table.set(table)
    import sunpy.coordinates.ephemeris as ephemeris
    import sunpy.coordinates.sun as sun
    import sunpy.coordinates.transformations as transformations
    earths = {}  # TAI seconds since 1977 -> the table's Earth, m, m/s
    original = transformations.get_body_barycentric

    def barycentric(body, time, ephemeris=None):
        import astropy.units as u
        from astropy.coordinates import CartesianRepresentation
        from astropy.time import Time
        sun_now = original("sun", time, ephemeris=ephemeris)
        if body.lower() != "earth" or not earths:
            return original(body, time, ephemeris=ephemeris)
        t = (time.tai - Time(2443144.5, format="jd", scale="tai")).to_value("s")
        t0 = min(earths, key=lambda k: abs(np.mean(t) - k))
        e, dt = earths[t0], np.asarray(t - t0)
        xyz = [(e[i] + e[i + 3] * dt) / 1000 for i in range(3)]
        return sun_now + CartesianRepresentation(*xyz, unit=u.km)

    saved = [(m, m.get_body_barycentric) for m in (transformations, sun, ephemeris)]
    for m, _ in saved:
        m.get_body_barycentric = barycentric
    stable = stable_helpers(transformations)
    kept = {name: getattr(transformations, name) for name in stable}
    for name, f in stable.items():
        setattr(transformations, name, f)
    yield earths
    for m, f in saved:
        m.get_body_barycentric = f
    for name, f in kept.items():
        setattr(transformations, name, f)


def cartesian(lon_deg, lat_deg, r_km):
    lon, lat = np.radians(lon_deg), np.radians(lat_deg)
    return r_km * np.array([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat)])


@pytest.mark.parametrize("name,chosen", CASES)
def test_the_observer_sunpy_reads(sunpy_with_the_tables_earth, name, chosen):
    import astropy.units as u
    import sunpy.map
    out, _ = probe(name)
    assert out["status"] == "0"
    assert out["chosen"] == chosen
    sunpy_with_the_tables_earth.clear()
    sunpy_with_the_tables_earth[float(out["t"])] = [float(x) for x in out["earth"].split()]
    header = header_of(name)
    header["DATE-OBS"] = out["instant"].rstrip("Z")
    if "TIMESYS" in header:
        header["TIMESYS"] = "UTC"
    m = sunpy.map.Map(np.zeros((2, 2)), header)
    assert abs((m.date - m.date.__class__(out["instant"].rstrip("Z"), scale="utc")).to_value("s")) < 1e-3
    o = m.observer_coordinate
    theirs = cartesian(o.lon.to_value(u.deg), o.lat.to_value(u.deg), o.radius.to_value(u.km))
    ours = cartesian(*[float(x) for x in out["hgs"].split()])
    d_km = np.linalg.norm(theirs - ours)
    angle = np.degrees(np.arctan2(np.linalg.norm(np.cross(theirs, ours)), theirs @ ours)) * 3600
    print(f"{name}: {chosen} {d_km:.6f} km {angle:.7f} arcsec")
    if chosen == "itrs":
        # astropy's ICRS-GCRS leg aberrates the geocentric vector as if it
        # were a direction seen from the Earth: |v|/c of 42000 km, 4 km.
        # That reading is held to its size; sundisk to astropy's ITRS-GCRS
        # rotation with the table's Earth added.
        assert 3.5 < d_km < 4.5, d_km
        theirs = unaberrated(header, m.date, sunpy_with_the_tables_earth)
        d_km = np.linalg.norm(theirs - ours)
        angle = np.degrees(np.arctan2(np.linalg.norm(np.cross(theirs, ours)), theirs @ ours)) * 3600
        print(f"  without the aberration: {d_km:.6f} km {angle:.7f} arcsec")
    assert d_km < KM and angle < ARCSEC, (d_km, angle)


def unaberrated(header, time, earths):
    import astropy.units as u
    from astropy.coordinates import GCRS, HCRS, ITRS, CartesianRepresentation
    from sunpy.coordinates import HeliographicStonyhurst
    geo = ITRS(CartesianRepresentation(*[header["OBSGEO-" + c] for c in "XYZ"], unit=u.m),
               obstime=time).transform_to(GCRS(obstime=time)).cartesian.xyz.to_value(u.km)
    earth = np.array(next(iter(earths.values()))[:3]) / 1000
    h = HCRS(CartesianRepresentation(*(earth + geo), unit=u.km), obstime=time)
    o = h.transform_to(HeliographicStonyhurst(obstime=time))
    return cartesian(o.lon.to_value(u.deg), o.lat.to_value(u.deg), o.radius.to_value(u.km))


# The inconsistencies the headers are known to hold, as the check reports
# them: (fixture, row, model column, lowest and highest |difference|).
KNOWN = [
    # AIA: HGLN/HGLT/DSUN from HAE, ~5 arcsec of latitude (47 in all).
    ("aia_171_level1.header", "CRLT_OBS", "iau", 4.9, 5.0),
    ("aia_171_level1.header", "hgs-hae angle", "iau", 46, 48),
    # SUVI: DSUN_OBS is the Earth's centre's, the observer at OBSGEO.
    ("suvi_l2_ci195.header", "DSUN_OBS", "iau", 16000, 16700),
    ("suvi_l2_ci195.header", "hgs-itrs distance", "iau", 40000, 44000),
    # Solar Orbiter: OBS_VR is the speed, not its radial part.
    ("eui_fsi304.header", "OBS_VR", "iau", 26000, 27000),
]


@pytest.mark.parametrize("name,item,model,low,high", KNOWN)
def test_the_check_reports_the_known_inconsistencies(name, item, model, low, high):
    _, text = probe(name, "-check")
    lines = [line for line in text.splitlines() if line.startswith(item + " ") or
             line.split("  ")[0] == item]
    assert lines, text
    head = next(line for line in text.splitlines() if line.startswith("item"))
    column = ["classic", "iau", "almanac"].index(model)
    fields = lines[0][len(item):].split()
    # unit? header, then value, diff, verdict per model
    numbers = [f for f in fields]
    start = 1 if fields[0] in ("deg", "km", "m/s", "arcsec") else 0
    diff = float(numbers[start + 1 + 3 * column + 1])
    assert low <= abs(diff) <= high, (lines[0], head)
    assert numbers[start + 1 + 3 * column + 2] == "NO"
