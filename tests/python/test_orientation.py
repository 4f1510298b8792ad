"""P, the apparent radius, the models and the Carrington rotation times,
held against a computation of their own from the definitions (pyerfa with
ERFA's analytic Earth, independent of the table and of the program's code)
and against the main peer, sunpy, with its own ephemeris."""
import csv
import io
import math
import os
import subprocess
import warnings

import pytest

BINARY = os.environ.get("SUNDISK_BINARY", "sundisk")
SITE_PROBE = os.environ.get("SUNDISK_SITE_PROBE", "")
erfa = pytest.importorskip("erfa")

AU_M = 149597870691.0
C_M_S = 299792458.0
RSUN_M = 695700e3
ARCSEC = 3600.0
# Instants across the table, 1960 to 2059, as TT Julian dates.
JDS = [2437300.25, 2444239.5, 2451545.0, 2455000.7, 2460409.2621, 2464000.1, 2472500.9]


def rows(*args):
    r = subprocess.run([BINARY, *args, "-o", "csv"], capture_output=True, text=True, check=False)
    assert r.returncode == 0, r.stderr
    return list(csv.DictReader(io.StringIO(r.stdout)))


def earth_row(jd_tt, *args):
    return rows("JD_%.10f_TT" % jd_tt, *args)[0]


def angle_diff_arcsec(a, b):
    return abs((a - b + 180.0) % 360.0 - 180.0) * ARCSEC


def own_p_and_radius(jd_tt):
    """P and the radius from the definitions: the apparent directions of the
    Sun's centre and of its north pole point (light time and annual
    aberration), in the true equator of date of IAU 2006/2000A."""
    pvh, pvb = erfa.epv00(jd_tt, 0.0)
    earth = pvh[0] * AU_M  # heliocentric, m
    sun_v = (pvb[1] - pvh[1]) * AU_M / 86400.0
    earth_v_bary = pvb[1] * AU_M / 86400.0
    d = math.sqrt(sum(x * x for x in earth))
    tau = (d - RSUN_M) / C_M_S
    retarded = [earth[k] + sun_v[k] * tau for k in range(3)]
    ra, dec = math.radians(286.13), math.radians(63.87)
    pole = [math.cos(dec) * math.cos(ra), math.cos(dec) * math.sin(ra), math.sin(dec)]
    v = [x / C_M_S for x in earth_v_bary]
    bm1 = math.sqrt(1 - sum(x * x for x in v))
    rbpn = erfa.pnm06a(jd_tt, 0.0)

    def seen(to):
        n = math.sqrt(sum(x * x for x in to))
        u = erfa.ab([x / n for x in to], v, d / AU_M, bm1)
        return erfa.c2s(erfa.rxp(rbpn, u))

    centre = seen([-x for x in retarded])
    north = seen([-retarded[k] + RSUN_M * pole[k] for k in range(3)])
    p = math.degrees(erfa.pas(centre[0], centre[1], north[0], north[1]))
    return p, math.degrees(math.asin(RSUN_M / d)) * ARCSEC


@pytest.mark.parametrize("jd", JDS)
def test_p_and_radius_from_the_definitions(jd):
    r = earth_row(jd)
    p, radius = own_p_and_radius(jd)
    # The table's nutations (IAU 1980) and IAU 2000A differ by some 0.05".
    assert angle_diff_arcsec(float(r["p_deg"]), p) < 0.1
    assert abs(float(r["radius_arcsec"]) - radius) < 1e-3
    assert abs(float(r["p_deg"])) < 26.4


def test_the_report_with_x_shows_p_and_the_radius():
    r = subprocess.run([BINARY, "2024.04.08_18:17", "-x"], capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert lines[1].endswith("Carr Rot   P (deg) R (arcsec)")
    fields = lines[2].split()
    assert fields[-2] == "-26.2404" and fields[-1] == "957.788"


def test_light_time_is_from_the_nearest_surface_point():
    r = earth_row(2451545.0, "-rsun", "696000")
    d = float(r["dist_au"]) * AU_M
    assert float(r["light_time_s"]) == pytest.approx((d - 696000e3) / C_M_S, rel=1e-12)


@pytest.fixture(scope="module")
def sun():
    """sunpy's solar quantities, computed offline."""
    from astropy.utils import iers
    iers.conf.auto_download = False
    warnings.simplefilter("ignore")
    import sunpy.coordinates.sun as s
    return s


def utc_of(row):
    from astropy.time import Time
    return Time(row["time_utc"].rstrip("Z"), scale="utc", format="isot")


# On the TAI scale: before 1972 UTC ran with fractional offsets that the
# program's leap table (whole seconds) does not have, and astropy does.
@pytest.mark.parametrize("when", ["1961-06-01T00:00:00", "1985-03-07T12:00:00",
                                  "2000-01-01T12:00:00", "2024-04-08T18:17:00",
                                  "2041-11-30T06:30:00", "2059-09-01T00:00:00"])
def test_against_sunpy(sun, when):
    from astropy.time import Time
    text = when.replace("-", ".", 2).replace("T", "_") + "_TAI"
    iau = rows(text, "-model", "iau")[0]
    classic = rows(text)[0]
    almanac = rows(text, "-model", "almanac")[0]
    t = Time(when, scale="tai")
    l0 = sun.L0(t).deg
    b0 = sun.B0(t).deg
    assert angle_diff_arcsec(float(iau["l0_deg"]), l0) < 0.5
    assert angle_diff_arcsec(float(iau["b0_deg"]), b0) < 0.5
    # sunpy takes the terrestrial pole for P; the program the pole of date.
    assert angle_diff_arcsec(float(iau["p_deg"]), sun.P(t).deg) < 1.5
    assert float(iau["radius_arcsec"]) == pytest.approx(sun.angular_radius(t).arcsec, abs=0.01)
    assert float(iau["dist_au"]) == pytest.approx(sun.earth_distance(t).to_value("au"), abs=1e-7)
    # The classic convention is an older one: some 20" away in L0.
    assert angle_diff_arcsec(float(classic["l0_deg"]), l0) < 40
    # sunpy's aberration of L0 is its own approximation: a few tenths.
    l0_aberrated = sun.L0(t, aberration_correction=True).deg
    assert angle_diff_arcsec(float(almanac["l0_deg"]), l0_aberrated) < 0.3


def test_carrington_rotation_times(sun):
    for n in (1700, 2290, 2500.25):
        out = subprocess.run([BINARY, "-carr", str(n), "-model", "iau", "-o", "csv"],
                             capture_output=True, text=True)
        assert out.returncode == 0, out.stderr
        r = list(csv.DictReader(io.StringIO(out.stdout)))[0]
        # Round trip: the number at the instant found is the one asked for.
        assert abs(float(r["carrington"]) - n) < 1e-9
        peer = sun.carrington_rotation_time(n)
        assert abs((utc_of(r) - peer).to_value("s")) < 1.0
    text = subprocess.run([BINARY, "-carr", "2290", "-model", "iau"], capture_output=True,
                          text=True).stdout
    assert "2024.10.16_21:04:09." in text.splitlines()[0]


def test_a_rotation_outside_the_table_is_an_error():
    r = subprocess.run([BINARY, "-carr", "3000"], capture_output=True, text=True)
    assert r.returncode == 1
    assert r.stdout == ""
    assert "Carrington rotation 3000.000000 lies outside the table" in r.stderr


@pytest.mark.parametrize("jd", JDS)
def test_builtin_earth_against_de405(jd):
    table, builtin = earth_row(jd), earth_row(jd, "-f", "builtin")
    assert abs(float(table["dist_au"]) - float(builtin["dist_au"])) * AU_M < 10e3
    for col in ("l0_deg", "b0_deg", "p_deg"):
        assert angle_diff_arcsec(float(table[col]), float(builtin[col])) < 0.01


@pytest.mark.parametrize("when", ["1853.06.01_12:00", "2150.06.01_12:00"])
def test_builtin_earth_beyond_the_table(when):
    for model in ("classic", "iau", "almanac"):
        r = rows(when, "-f", "builtin", "-model", model)
        assert len(r) == 2
        for row in r:
            for col in ("dist_au", "l0_deg", "b0_deg", "p_deg", "carrington"):
                assert math.isfinite(float(row[col]))


@pytest.mark.skipif(not SITE_PROBE, reason="no site probe")
@pytest.mark.parametrize("when,lon,lat,alt", [
    ("2010-06-21T12:00:00", -118.0577, 34.2241, 1742),
    ("2016-01-05T03:30:00", 104.1, -25.3, 0),
    ("2000-01-01T00:00:00", 0.0, 89.9, 5000),
])
def test_the_iau_site_against_astropy(sun, when, lon, lat, alt):
    import astropy.units as u
    from astropy.coordinates import EarthLocation
    from astropy.time import Time
    t = Time(when, scale="utc")
    t.delta_ut1_utc = 0.0  # the program takes UT1 as UTC
    tai_s = (t.tai.jd1 - 2443144.5 + t.tai.jd2) * 86400.0
    out = subprocess.run([SITE_PROBE, repr(tai_s), str(lon), str(lat), str(alt)],
                         capture_output=True, text=True, check=True).stdout.split()
    got = [float(x) for x in out]
    pos, vel = EarthLocation.from_geodetic(lon * u.deg, lat * u.deg, alt * u.m).get_gcrs_posvel(t)
    want_pos = pos.xyz.to_value(u.m)
    want_vel = vel.xyz.to_value(u.m / u.s)
    # astropy adds polar motion (a few tenths of an arcsecond: metres).
    assert max(abs(got[k] - want_pos[k]) for k in range(3)) < 15.0
    assert max(abs(got[3 + k] - want_vel[k]) for k in range(3)) < 5e-3
