#!/usr/bin/python3
"""Measure sundisk against its peers at scale and print the agreement table.

The peers are Debian's sunpy (its defaults: astropy's built-in ephemeris,
which is ERFA's eraEpv00), astropy's EarthLocation and the program's own
models held against each other.  Instants are drawn on the TAI scale over
1960-01-02 to 2059-12-31 (inside the default DE405 table), each with one of
the random sites; a second sample is drawn in UTC over 1961 to 1971.

The site's geocentric vectors are not a field of a view: they are recovered
from the views of the site and of the Earth's centre (distance, L0, B0 and
the velocity components in the model's solar frame), which fixes them to
the float quantum of L0 (about 0.4 m along the longitude).

    tools/agreement.py                        # the module from build/ (--build)
    tools/agreement.py --quick                # a small sample, ~10 s
    tools/agreement.py --output docs/agreement.md

Test peers only: nothing here is imported by the product.
"""
import argparse
import glob
import importlib
import math
import os
import platform
import re
import sys
import time
import warnings

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

ARCSEC_PER_DEG = 3600.0
METRES_PER_AU = 149597870691.0  # the program's au (DE405)
C_M_S = 299792458.0
RSUN_M = 695700e3
TT_MINUS_TAI_S = 32.184
EPOCH_JD = 2443144.5  # 1977-01-01 00:00:00 TAI, the library's epoch
J2000_JD = 2451545.0
# The solar frame of every model: the Sun's pole (ICRF) and its rotation.
POLE_RA_DEG, POLE_DEC_DEG = 286.13, 63.87
ROTATION_DEG_PER_DAY = 14.1844
MERIDIAN_DEG = {"classic": 84.1, "iau": 84.176}


def import_sundisk(build):
    try:
        return importlib.import_module("sundisk")
    except ImportError:
        pass
    # The build tree's package, wherever the build keeps it.
    for sub in ("python", "lib/python3/dist-packages", "lib/python3*/site-packages"):
        for d in glob.glob(os.path.join(build, sub)):
            if os.path.isfile(os.path.join(d, "sundisk", "__init__.py")):
                sys.path.insert(0, d)
                return importlib.import_module("sundisk")
    raise SystemExit(f"no sundisk module importable, nor one under {build}: build it or set "
                     "PYTHONPATH")


# ---- Samples -----------------------------------------------------------------

MS_PER_DAY = 86400000


def tai_instants(rng, n, first, last):
    """n instants uniform on the TAI scale between two TAI dates, whole
    milliseconds: the library's epoch seconds, the text the module reads and
    the astropy Time, all the same instant exactly."""
    base = np.datetime64("1977-01-01T00:00:00.000")
    lo = int((np.datetime64(first, "ms") - base).astype(np.int64))
    hi = int((np.datetime64(last, "ms") - base).astype(np.int64))
    ms = np.sort(rng.integers(lo, hi, n))
    texts = np.char.add(np.datetime_as_string(base + ms.astype("m8[ms]"), unit="ms"), "_TAI")
    from astropy.time import Time
    day, rem = np.divmod(ms, MS_PER_DAY)
    t = Time(EPOCH_JD + day.astype(float), rem / MS_PER_DAY, format="jd", scale="tai")
    return ms / 1000.0, texts, t


def random_sites(rng, n):
    lon = rng.uniform(-180.0, 180.0, n)
    lat = np.degrees(np.arcsin(rng.uniform(-1.0, 1.0, n)))  # uniform on the sphere
    alt = rng.uniform(-500.0, 6000.0, n)
    return lon, lat, alt


def epoch_of(t):
    """An astropy Time as the library's epoch seconds (TAI since 1977)."""
    tai = t.tai
    return (tai.jd1 - EPOCH_JD) * 86400.0 + tai.jd2 * 86400.0


# ---- Geometry ----------------------------------------------------------------


def solar_axes():
    """e1 (the ascending node of the solar equator on the ICRF equator),
    e2, e3 (the Sun's pole) in the ICRF."""
    ra, dec = math.radians(POLE_RA_DEG), math.radians(POLE_DEC_DEG)
    e3 = np.array([math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec)])
    e1 = np.cross([0.0, 0.0, 1.0], e3)
    e1 /= np.linalg.norm(e1)
    return e1, np.cross(e3, e1), e3


E1, E2, E3 = solar_axes()


def solar_lon_lat(r):
    """Longitude from the node and latitude of vectors r (..., 3), radians."""
    x, y, z = r @ E1, r @ E2, r @ E3
    return np.arctan2(y, x), np.arctan2(z, np.hypot(x, y))


def wrap_deg(d):
    return (d + 180.0) % 360.0 - 180.0


def viewer_vectors(view, t_s, model, sun_v):
    """The viewer relative to the Sun's centre now (m, ICRF axes) and its
    velocity relative to the Sun (m/s), from a view: undoes the model's
    meridian, its light time (iau: the Sun moved back by sun_v * light
    time) and the solar frame of the velocity components."""
    lt = view.light_time_s if model != "classic" else 0.0
    if model == "classic":
        # The classic meridian as the report computes it, one double date.
        jd_tt = (t_s + TT_MINUS_TAI_S) / 86400.0 + EPOCH_JD
        days = jd_tt - J2000_JD
    else:
        # The precise models' meridian runs on TDB, from days since J2000
        # counted apart from the epoch's offset: one double Julian date
        # would step by 40 µs, 17 m of a view's place at 1 au.
        import erfa
        days = (EPOCH_JD - J2000_JD) + (t_s + TT_MINUS_TAI_S) / 86400.0
        days = days + erfa.dtdb(J2000_JD, days, 0.0, 0.0, 0.0, 0.0) / 86400.0
    w = ((days - lt / 86400.0) * ROTATION_DEG_PER_DAY + MERIDIAN_DEG[model])
    lam = np.radians(view.l0_deg + w)
    b = np.radians(view.b0_deg)
    sl, cl, sb, cb = np.sin(lam), np.cos(lam), np.sin(b), np.cos(b)
    axes = np.stack([E1, E2, E3])  # rows: the solar axes in the ICRF
    u = np.stack([cb * cl, cb * sl, sb], axis=-1) @ axes
    north = np.stack([-sb * cl, -sb * sl, cb], axis=-1) @ axes
    west = np.stack([-sl, cl, np.zeros_like(sl)], axis=-1) @ axes
    d = view.dist_au * METRES_PER_AU
    if model == "classic":
        r = u * d[:, None]
    else:
        # The direction is to the Sun as the light left it; the distance is
        # the Sun's now.
        shift = sun_v * np.asarray(lt)[:, None]
        uw = np.sum(u * shift, axis=1)
        rho = uw + np.sqrt(d * d - np.sum(shift * shift, axis=1) + uw * uw)
        r = u * rho[:, None] - shift
    v = (u * view.vr_m_s[:, None] + north * view.vn_m_s[:, None] + west * view.vw_m_s[:, None])
    return r, v


def site_vectors(obs, t_s, model, sun_v):
    re_, ve = viewer_vectors(obs.earth, t_s, model, sun_v)
    rs, vs = viewer_vectors(obs.site, t_s, model, sun_v)
    return rs - re_, vs - ve


# ---- Statistics and the table ------------------------------------------------


class Figures:
    """The rows of the table: section heads, and per quantity its sample
    size, worst and 99th percentile (or signed ranges) and its limit."""

    def __init__(self):
        self.rows = []

    def head(self, title):
        self.rows.append(("head", title))

    def abs(self, what, diff, unit, limit, digits=3):
        a = np.abs(np.asarray(diff, dtype=float))
        self.rows.append(("row", what, a.size, fmt(a.max(), digits),
                          fmt(np.percentile(a, 99), digits), unit, limit))

    def signed(self, what, diff, unit, limit, digits=3):
        a = np.asarray(diff, dtype=float)
        span = f"{fmt(a.min(), digits)} … {fmt(a.max(), digits)}"
        p = f"{fmt(np.percentile(a, 1), digits)} … {fmt(np.percentile(a, 99), digits)}"
        self.rows.append(("row", what, a.size, span, p, unit, limit))

    def markdown(self):
        out = ["| quantity | n | worst (or min … max) | 99 % (or 1 % … 99 %) | unit | limited by |",
               "|---|---:|---:|---:|---|---|"]
        for r in self.rows:
            if r[0] == "head":
                out.append(f"| **{r[1]}** | | | | | |")
            else:
                out.append("| " + " | ".join(str(x) for x in r[1:]) + " |")
        return "\n".join(out)


def fmt(x, digits):
    if x == 0:
        return "0"
    mag = math.floor(math.log10(abs(x)))
    dec = max(0, digits - 1 - mag)
    return f"{x:.{dec}f}"


# ---- Measurements ------------------------------------------------------------


READING = re.compile(r"^(-?\d+)\D(\d+)\D(\d+)\D(\d+):(\d+):(\d+(?:\.\d*)?)")


def sundisk_tai_minus_utc(sd, texts, t_s):
    """TAI - UTC as the module counts it (whole seconds before 1972 too),
    from its own UTC clock readings of the instants."""
    out = []
    try:
        readings = sd.format_time(texts, zone="UTC", precision=6)
    except TypeError:
        readings = sd.format_time(texts, zone="UTC", digits=6)
    for text in np.ravel(readings):
        y, mo, d, h, mi, sec = READING.match(str(text)).groups()
        day = (np.datetime64(f"{int(y):04d}-{int(mo):02d}-{int(d):02d}")
               - np.datetime64("1977-01-01")).astype(np.int64)
        out.append(day * 86400.0 + int(h) * 3600.0 + int(mi) * 60.0 + float(sec))
    return t_s - np.array(out)


def ut1_as_sundisk(sd, texts, t_s, t_utc):
    """The UT1 - UTC that makes astropy's UT1 sundisk's UTC.  ERFA's utcut1
    adds it to TAI less TAI - UTC at 0h of the UTC day."""
    import erfa
    iy, im, iday, _ = erfa.jd2cal(t_utc.jd1, t_utc.jd2)
    return erfa.dat(iy, im, iday, 0.0) - sundisk_tai_minus_utc(sd, texts, t_s)


def zero_eop_table():
    """An IERS table with UT1 = UTC and no polar motion over 1900 to 2100."""
    import astropy.units as u
    from astropy.utils import iers
    mjd = np.arange(15020.0, 88070.0, 10.0)
    z = np.zeros_like(mjd)
    return iers.IERS({"MJD": mjd * u.d, "UT1_UTC": z * u.s, "PM_x": z * u.arcsec,
                      "PM_y": z * u.arcsec})


def measure(sd, args, table, log):
    import astropy.units as u
    from astropy.coordinates import EarthLocation, get_body_barycentric_posvel
    from astropy.time import Time
    from astropy.utils import iers
    import sunpy.coordinates.sun as sun

    rng = np.random.default_rng(args.seed)
    t_s, texts, t = tai_instants(rng, args.instants, "1960-01-02T00:00", "2059-12-31T00:00")
    lon_s, lat_s, alt_s = random_sites(rng, args.sites)
    which = rng.permutation(np.arange(args.instants) % args.sites)
    lon, lat, alt = lon_s[which], lat_s[which], alt_s[which]
    got = sd.parse_time(texts)
    if not np.array_equal(got, t_s):
        raise SystemExit("the module reads the instants' texts as other instants")

    log("sundisk: observing")
    obs = {m: sd.observe(texts, lon, lat, alt, model=m) for m in ("classic", "iau", "almanac")}
    builtin = sd.observe(texts, lon, lat, alt, model="iau", table="builtin")
    iau = obs["iau"].earth

    log("sunpy: L0, B0, P, radius, distance")
    p_l0 = sun.L0(t).deg
    p_l0_ab = sun.L0(t, aberration_correction=True).deg
    p_b0 = sun.B0(t).deg
    p_p = sun.P(t).deg
    with iers.earth_orientation_table.set(zero_eop_table()):
        p_p_nopm = sun.P(t).deg
    p_rad = sun.angular_radius(t).arcsec
    p_dist = sun.earth_distance(t).au

    # What sundisk does and sunpy does not: the Sun moved back along its
    # barycentric path during the light time.
    sun_pv = get_body_barycentric_posvel("sun", t)
    earth_p = get_body_barycentric_posvel("earth", t)[0]
    sun_v = sun_pv[1].xyz.to_value(u.m / u.s).T
    r = (earth_p.xyz - sun_pv[0].xyz).to_value(u.m).T
    lt = (np.linalg.norm(r, axis=1) - RSUN_M) / C_M_S
    lon0, lat0 = solar_lon_lat(r)
    lon1, lat1 = solar_lon_lat(r + sun_v * lt[:, None])
    moved_l0 = p_l0 + wrap_deg(np.degrees(lon1 - lon0))
    moved_b0 = p_b0 + np.degrees(lat1 - lat0)

    tab = table
    a = ARCSEC_PER_DEG
    tab.head("iau, the Earth's centre, against sunpy (instants in TAI)")
    tab.abs("`L0` − sunpy `L0`", wrap_deg(iau.l0_deg - p_l0) * a, "″",
            "sunpy does not move the Sun during the light time; its Earth is eraEpv00")
    tab.abs("`B0` − sunpy `B0`", (iau.b0_deg - p_b0) * a, "″", "the same")
    tab.abs("`L0` (`-f builtin`) − sunpy `L0`", wrap_deg(builtin.earth.l0_deg - p_l0) * a, "″",
            "the Sun's motion during the light time alone (one ephemeris)")
    tab.abs("`L0` (`-f builtin`) − sunpy `L0` with the Sun moved", wrap_deg(builtin.earth.l0_deg
            - moved_l0) * a, "″",
            "the Sun's rotation at TDB here, at TT in sunpy (≤ 1.7 ms: 0.001″)", digits=2)
    tab.abs("`B0` (`-f builtin`) − sunpy `B0` with the Sun moved",
            (builtin.earth.b0_deg - moved_b0) * a, "″",
            "rounding: eraEpv00 read at TDB in both", digits=2)
    tab.abs("`L0` − sunpy `L0` with the Sun moved", wrap_deg(iau.l0_deg - moved_l0) * a, "″",
            "DE405 against eraEpv00")
    tab.abs("`P` − sunpy `P`", wrap_deg(iau.p_deg - p_p) * a, "″",
            "sunpy's pole is the terrestrial one (astropy's polar motion)")
    tab.abs("`P` − sunpy `P` with no polar motion", wrap_deg(iau.p_deg - p_p_nopm) * a, "″",
            "the table's IAU 1980 nutations against astropy's IAU 2000A")
    tab.abs("`P` (`-f builtin`) − sunpy `P` with no polar motion",
            wrap_deg(builtin.earth.p_deg - p_p_nopm) * a, "″", "IAU 2000B nutation against astropy's IAU 2000A")
    tab.abs("radius − sunpy `angular_radius`", iau.radius_arcsec - p_rad, "″",
            "DE405 against eraEpv00", digits=2)
    tab.abs("distance − sunpy `earth_distance`", (iau.dist_au - p_dist) * METRES_PER_AU / 1e3,
            "km", "DE405 against eraEpv00")
    tab.abs("almanac `L0` − sunpy `L0` with its aberration",
            wrap_deg(obs["almanac"].earth.l0_deg - p_l0_ab) * a, "″",
            "sunpy's aberration: 20.496″ · au / distance, in longitude only")

    tab.head("the models against each other")
    for m in ("classic", "almanac"):
        for where in ("earth", "site"):
            name = "the Earth's centre" if where == "earth" else "the site"
            va, vi = getattr(obs[m], where), getattr(obs["iau"], where)
            if m == "classic":
                why_l = "84.1° against 84.176° and no light time"
                why_b = ("the Sun's motion during the light time" if where == "earth" else
                         "the classic site, tens of km from the WGS84 one")
            else:
                why_l = why_b = ("annual aberration" if where == "earth" else
                                 "annual and diurnal aberration")
            tab.signed(f"{m} − iau `L0`, {name}", wrap_deg(va.l0_deg - vi.l0_deg) * a, "″", why_l)
            tab.signed(f"{m} − iau `B0`, {name}", (va.b0_deg - vi.b0_deg) * a, "″", why_b)

    log("Carrington rotations")
    first = math.ceil(sd.observe("1960-01-02T00:00_TAI", model="iau").earth.carrington)
    last = math.floor(sd.observe("2059-12-31T00:00_TAI", model="iau").earth.carrington)
    rotations = np.arange(first, last + 1, args.rotation_step, dtype=float)
    mine = sd.carrington_time(rotations, model="iau")
    theirs = sun.carrington_rotation_time(rotations)
    dt = mine - epoch_of(theirs)
    # sunpy's own forward function at sundisk's instants: its inverse's
    # error is what remains of dt.
    at = Time(mine / 86400.0 + EPOCH_JD, format="jd", scale="tai")
    n0 = sun.carrington_rotation_number(at)
    rate = (sun.carrington_rotation_number(at + 60 * u.s)
            - sun.carrington_rotation_number(at - 60 * u.s)) / 120.0
    tab.head(f"Carrington rotations {first}–{last}" + (
        "" if args.rotation_step == 1 else f", every {args.rotation_step}th"))
    tab.abs("`carrington_time(N, model='iau')` − sunpy `carrington_rotation_time(N)`", dt, "s",
            "sunpy's inverse: two linear steps of the mean synodic period")
    tab.abs("the same, through sunpy's forward `carrington_rotation_number`", (rotations - n0)
            / rate, "s", "`L0` against sunpy (0.02″ is some 0.04 s)")

    log("the site against astropy")
    pos_i, vel_i = site_vectors(obs["iau"], t_s, "iau", sun_v)
    pos_c, vel_c = site_vectors(obs["classic"], t_s, "classic", sun_v)
    loc = EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, alt * u.m)
    t_utc = t.utc
    dut = ut1_as_sundisk(sd, texts, t_s, t_utc)

    def against(label, ut1, eop, limit_p, limit_v):
        tt = t_utc.copy()
        if ut1 is not None:
            tt.delta_ut1_utc = ut1
        if eop is None:
            p, v = loc.get_gcrs_posvel(tt)
        else:
            with iers.earth_orientation_table.set(eop):
                p, v = loc.get_gcrs_posvel(tt)
        dp = np.linalg.norm(pos_i - p.xyz.to_value(u.m).T, axis=1)
        dv = np.linalg.norm(vel_i - v.xyz.to_value(u.m / u.s).T, axis=1) * 1e3
        tab.abs(f"position, {label}", dp, "m", limit_p)
        tab.abs(f"velocity, {label}", dv, "mm/s", limit_v)
        return p.xyz.to_value(u.m).T, v.xyz.to_value(u.m / u.s).T

    tab.head("the iau site against astropy `EarthLocation.get_gcrs_posvel`")
    against("astropy's IERS defaults", None, None,
            "UT1 − UTC, which sundisk takes as 0 without an IERS file (-eop)",
            "the same")
    against("UT1 = sundisk's UTC, astropy's polar motion", dut, None,
            "polar motion, which sundisk leaves out", "the same")
    peer = against("UT1 = sundisk's UTC, no polar motion", dut, zero_eop_table(),
            "the float quantum of `L0` in the recovered position (last section)", "rounding")

    tab.head("the classic site against the iau (WGS84) site")
    tab.signed("separation", np.linalg.norm(pos_c - pos_i, axis=1) / 1e3, "km",
               "a sphere-like Earth turning about the ICRF pole from its own zero meridian")
    tab.abs("velocity difference", np.linalg.norm(vel_c - vel_i, axis=1), "m/s",
            "the ICRF pole against the pole of date (precession since 2000)")

    tab.head("`-f builtin` (eraEpv00) against DE405, iau, the Earth's centre")
    b = builtin.earth
    tab.abs("`L0`", wrap_deg(b.l0_deg - iau.l0_deg) * a, "″", "eraEpv00's Earth")
    tab.abs("`B0`", (b.b0_deg - iau.b0_deg) * a, "″", "eraEpv00's Earth")
    tab.abs("`P`", wrap_deg(b.p_deg - iau.p_deg) * a, "″",
            "IAU 2000B nutation against the table's")
    tab.abs("distance", (b.dist_au - iau.dist_au) * METRES_PER_AU / 1e3, "km",
            "eraEpv00's Earth")

    log("UTC before 1972")
    u_s, _, _ = tai_instants(rng, args.instants, "1961-01-01T00:00", "1971-12-31T23:59")
    # The same draw read as UTC clock readings (no leap seconds then).
    base = np.datetime64("1977-01-01T00:00:00.000")
    readings = np.datetime_as_string(base + (u_s * 1000).astype(np.int64).astype("m8[ms]"),
                                     unit="ms")
    ut = Time(readings, format="isot", scale="utc")
    texts_utc = np.char.add(readings, "Z")
    early = sd.observe(texts_utc, model="iau").earth
    step = sd.parse_time(texts_utc, model="iau") - epoch_of(ut)
    classic_step = sd.parse_time(texts_utc) - epoch_of(ut)
    tab.head("instants given in UTC, 1961–1971")
    tab.abs("iau `L0` − sunpy `L0`", wrap_deg(early.l0_deg - sun.L0(ut).deg) * a, "″",
            "as after 1972: UTC read with its offsets and rates, as astropy reads it")
    tab.abs("the iau reading's instant − astropy's", step, "s", "rounding")
    tab.abs("the classic reading's instant − astropy's", classic_step, "s",
            "whole-second TAI − UTC, as the classic report always read it")

    return {"span": (texts[0], texts[-1]), "validate": (t_s, lon, lat, alt, pos_i, vel_i) + peer}


def check_with_probe(probe, sample, count, tab):
    """The recovered site against the core's own vectors (tests' site
    probe), where the build has one."""
    import subprocess
    t_s, lon, lat, alt, pos, vel, peer_pos, peer_vel = sample
    k = np.linspace(0, len(t_s) - 1, min(count, len(t_s))).astype(int)
    dp, dv, pp, pv = [], [], [], []
    for j in k:
        out = subprocess.run([probe, repr(float(t_s[j])), repr(float(lon[j])), repr(float(lat[j])),
                              repr(float(alt[j]))], capture_output=True, text=True, check=True)
        x = np.array([float(s) for s in out.stdout.split()])
        dp.append(np.linalg.norm(pos[j] - x[:3]))
        dv.append(np.linalg.norm(vel[j] - x[3:]) * 1e3)
        pp.append(np.linalg.norm(peer_pos[j] - x[:3]))
        pv.append(np.linalg.norm(peer_vel[j] - x[3:]) * 1e3)
    tab.head("the recovered iau site against the core's own vectors (site probe)")
    tab.abs("position", dp, "m", "the float quantum of `L0`: 2⁻⁴¹ of a rotation, 0.43 m at 1 au")
    tab.abs("velocity", dv, "mm/s", "rounding")
    tab.abs("the core's position − astropy's, UT1 = sundisk's UTC, no polar motion", pp, "m",
            "rounding: the same ERFA routines")
    tab.abs("the core's velocity − astropy's, the same", pv, "mm/s", "rounding")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--instants", type=int, default=50000)
    ap.add_argument("--sites", type=int, default=5000)
    ap.add_argument("--seed", type=int, default=20240408)
    ap.add_argument("--rotation-step", type=int, default=1,
                    help="every k-th Carrington rotation of the span")
    ap.add_argument("--quick", action="store_true",
                    help="1000 instants, 100 sites, every 10th rotation")
    ap.add_argument("--build", default=os.path.join(ROOT, "build"),
                    help="the build tree holding the module and the site probe")
    ap.add_argument("--output", help="write the page (docs/agreement.md) here too")
    args = ap.parse_args()
    if args.quick:
        args.instants, args.sites, args.rotation_step = 1000, 100, 10
    if args.sites < 1 or args.instants < args.sites:
        ap.error("need at least one site and as many instants as sites")

    start = time.time()

    def log(what):
        print(f"[{time.time() - start:6.1f} s] {what}", file=sys.stderr)

    sd = import_sundisk(args.build)
    import astropy
    import erfa
    import sunpy
    from astropy.utils import iers
    iers.conf.auto_download = False

    table = Figures()
    with warnings.catch_warnings():
        # ERFA's "dubious year" (UTC before 1972, after its leap table) and
        # astropy's IERS range notes: expected here, counted in the rows.
        warnings.simplefilter("ignore")
        found = measure(sd, args, table, log)
    probe = os.path.join(args.build, "bin", "site_probe")
    if os.access(probe, os.X_OK):
        log("site probe")
        check_with_probe(probe, found["validate"], 50 if args.quick else 500, table)

    with sd.Table() as tab:
        series = f"DE{tab.series}" if tab.series else "analytic"
    text = "\n".join([
        f"Measured by `tools/agreement.py` (seed {args.seed}): {args.instants} instants drawn on "
        f"the TAI scale from {found['span'][0]} to {found['span'][1]}, each with one of "
        f"{args.sites} random sites (longitude uniform, latitude uniform on the sphere, altitude "
        f"−500 to 6000 m); {args.instants} more drawn in UTC over 1961–1971; Carrington rotations "
        f"across the same span. sundisk {sd.__version__} with its default table ({series}); "
        f"sunpy {sunpy.__version__}, astropy {astropy.__version__}, pyerfa {erfa.__version__}, "
        f"numpy {np.__version__}, Python {platform.python_version()}; astropy offline with its "
        "bundled IERS-B. Differences are sundisk minus the peer.",
        "",
        table.markdown(),
    ])
    print(text)
    log("done")
    if args.output:
        with open(args.output, "w", encoding="utf-8") as f:
            f.write(PAGE_HEAD + text + "\n" + PAGE_TAIL)
        log(f"wrote {args.output}")


PAGE_HEAD = """# Agreement with other software

What `tools/agreement.py` measures; regenerate this page with

    PYTHONPATH=build/lib/python3/dist-packages /usr/bin/python3 tools/agreement.py \\
        --output docs/agreement.md

(`--quick` for a sample of 1000 instants; `--seed`, `--instants`, `--sites`
for others). The peers are test peers only: sunpy and astropy with their
defaults, offline.

"""

PAGE_TAIL = """
## What the figures say

- **Light time.** sunpy's `L0` turns the Sun back by the light time but
  leaves its centre where it is now; sundisk (iau) takes the Sun's rotation
  *and* position as the light left its nearest surface point. The Sun moves
  at up to 16 m/s about the barycentre, 8 km in 500 s: 0.011″ in `L0` seen
  from 1 au. Moving sunpy's Sun by its own velocity times the light time
  leaves 0.0001″ when both read the same ephemeris (`-f builtin` is ERFA's
  eraEpv00, astropy's default), and that is the 1.7 ms between the TT and
  TDB arguments of eraEpv00.
- **Ephemeris.** The rest of the `L0`, `B0`, radius and distance residuals
  is DE405 against eraEpv00 (a few km).
- **P.** sunpy measures `P` from the ITRS pole, i.e. with astropy's polar
  motion (IERS-B where it has it, its 50-year mean elsewhere); sundisk from
  the celestial pole of date. Without polar motion the two differ by the
  nutation models only.
- **Carrington rotation times.** sunpy's `carrington_rotation_time`
  refines a mean-synodic-period estimate twice; its forward function,
  evaluated at sundisk's instants, agrees to the `L0` difference.
- **The site.** sundisk's iau site takes UT1 as its UTC and leaves out
  polar motion; with astropy told the same, the core's vectors and
  astropy's agree to 0.2 mm and 1e-5 mm/s. The site is no field of a view:
  the script recovers it from the views of the site and of the Earth's
  centre, to the float quantum of `L0` (0.4 m). The classic site is a
  sphere-like Earth turning about the ICRF pole, up to 58 km and 2.7 m/s from
  the WGS84 site.
- **UTC before 1972.** The iau and almanac models read UTC of the 1960s
  with its fractional offsets and rates, as astropy does; the classic
  model's whole seconds differ from it by up to 1.2 s.
"""


if __name__ == "__main__":
    main()
