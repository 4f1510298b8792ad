"""Each frame against its peer: sunpy's frame of the same name (astropy's
for hae and itrs), 1,000 random states both ways (into the frame and out of
it), positions within 1 m (heliocentric) or 1 mm (geocentric), velocities
within 1 mm/s.

sunpy takes the Earth from ERFA's epv00, sundisk from the DE405 table; the
two differ by thousands of km, which turns hgs by some 1e-7 rad.  So sunpy
is given the Earth the table gives (read through the probe), moving on a
straight line through the instant: sunpy's velocities are finite
differences over one second, and the Earth's curvature over it is
negligible.  For itrs the peer is astropy's ITRS from its GCRS, UT1 taken
as UTC and no polar motion, as sundisk has them (astropy's ICRS-GCRS leg
would add aberration to a position).

sunpy 4.1 computes two rotations with more rounding than its definitions
need: the angle between two directions from an arccos (for hee, whose tilt
is a few microradians, that costs up to 1e-9 rad) and the ecliptic pole of
hci from a 1-m vector taken through the barycentre (2e-7 rad).  The
comparisons replace these two helpers by ones of the same definition with
stable arithmetic; test_sunpys_own_rounding shows the difference they make.
"""
import math
import os
import subprocess
import warnings

import numpy as np
import pytest

PROBE = os.environ.get("SUNDISK_FRAMES_PROBE", "")
pytestmark = pytest.mark.skipif(not PROBE, reason="SUNDISK_FRAMES_PROBE not set")

AU_KM = 149597870.691
EPOCH_JD = 2443144.5
PER_INSTANT = 200
# Inside the table and the bundled IERS-B series alike.
WHEN = ["1990-03-01T07:13:11.25", "1997-07-15T23:59:58.5", "2003-11-20T12:00:00",
        "2010-06-01T03:00:00.125", "2019-09-09T18:40:00"]
HELIO_KM, GEO_KM, SPEED_KM_S = 1e-3, 1e-6, 1e-6


def probe(lines):
    r = subprocess.run([PROBE], input="\n".join(lines) + "\n", capture_output=True, text=True,
                       check=False)
    assert r.returncode == 0, r.stderr
    rows = [line.split() for line in r.stdout.splitlines()]
    assert len(rows) == len(lines)
    assert all(row[0] == "0" for row in rows), [row for row in rows if row[0] != "0"][:3]
    return np.array([[float(x) for x in row[1:]] for row in rows])


def epoch_seconds(time):
    from astropy.time import Time
    return (time.tai - Time(EPOCH_JD, format="jd", scale="tai")).to_value("s")


@pytest.fixture(scope="module")
def peers():
    """sunpy and astropy, offline, with the table's Earth."""
    warnings.simplefilter("ignore")
    from astropy.utils import iers
    iers.conf.auto_download = False
    table = iers.IERS_B.open()
    for column in ("UT1_UTC", "PM_x", "PM_y"):
        table[column] = 0 * table[column]
    iers.earth_orientation_table.set(table)

    import astropy.units as u
    from astropy.coordinates import CartesianRepresentation
    from astropy.time import Time
    import sunpy.coordinates.ephemeris as ephemeris
    import sunpy.coordinates.sun as sun
    import sunpy.coordinates.transformations as transformations

    times = [Time(w, scale="utc") for w in WHEN]
    ts = [epoch_seconds(time) for time in times]
    earth = probe(["earth %.17g" % t for t in ts])
    original = transformations.get_body_barycentric

    def barycentric(body, time, ephemeris=None):
        sun_now = original("sun", time, ephemeris=ephemeris)
        if body.lower() != "earth":
            return original(body, time, ephemeris=ephemeris)
        k = int(np.argmin([abs((np.mean((time - w).to_value("s")))) for w in times]))
        dt = np.asarray((time - times[k]).to_value("s"))
        e = earth[k]
        xyz = [(e[i] + e[i + 3] * dt) / 1000 for i in range(3)]
        return sun_now + CartesianRepresentation(*xyz, unit=u.km)

    saved = [(m, m.get_body_barycentric) for m in (transformations, sun, ephemeris)]
    for m, _ in saved:
        m.get_body_barycentric = barycentric
    stable = stable_helpers(transformations)
    kept = {name: getattr(transformations, name) for name in stable}
    for name, f in stable.items():
        setattr(transformations, name, f)
    yield {"times": times, "ts": ts, "earth": earth, "transformations": transformations,
           "stable": stable, "kept": kept}
    for m, f in saved:
        m.get_body_barycentric = f
    for name, f in kept.items():
        setattr(transformations, name, f)


def stable_helpers(transformations):
    """sunpy's two helpers with the same definitions and stable arithmetic."""
    import astropy.units as u
    from astropy.coordinates import CartesianRepresentation, HeliocentricMeanEcliptic
    from astropy.coordinates.matrix_utilities import rotation_matrix
    from sunpy.coordinates.frames import _J2000, HeliographicStonyhurst

    def reprs_to_reprs(start, end):
        a, b = start.to_cartesian(), end.to_cartesian()
        axis = a.cross(b)
        angle = -np.arctan2(axis.norm().value, a.dot(b).value) * u.rad
        if angle.isscalar:
            return np.array(rotation_matrix(angle, axis.xyz.value.tolist()))
        return np.stack([np.array(rotation_matrix(g, x.xyz.value.tolist()))
                         for g, x in zip(angle, axis)])

    def hgs_to_hci(obstime):
        pole = CartesianRepresentation(0, 0, AU_KM) * u.km
        if not obstime.isscalar:
            pole = pole._apply("repeat", obstime.size)
        pole_hgs = HeliocentricMeanEcliptic(pole, obstime=obstime, equinox=_J2000).transform_to(
            HeliographicStonyhurst(obstime=obstime))
        matrix = transformations._rotation_matrix_reprs_to_xz_about_z(pole_hgs.cartesian)
        return rotation_matrix(-90 * u.deg, "z") @ matrix

    return {"_rotation_matrix_reprs_to_reprs": reprs_to_reprs,
            "_rotation_matrix_hgs_to_hci": hgs_to_hci}


def sunpy_frame(name, time):
    from astropy.coordinates import GCRS, HCRS, ITRS, HeliocentricMeanEcliptic
    from sunpy.coordinates import frames
    return {"icrf": lambda: HCRS(obstime=time),
            "hgs": lambda: frames.HeliographicStonyhurst(obstime=time),
            "heeq": lambda: frames.HeliographicStonyhurst(obstime=time),
            "hgc": lambda: frames.HeliographicCarrington(obstime=time, observer="self"),
            "hci": lambda: frames.HeliocentricInertial(obstime=time),
            "hae": lambda: HeliocentricMeanEcliptic(obstime=time, equinox="J2000"),
            "hee": lambda: frames.HeliocentricEarthEcliptic(obstime=time),
            "gei": lambda: frames.GeocentricEarthEquatorial(obstime=time),
            "gcrs": lambda: GCRS(obstime=time),
            "itrs": lambda: ITRS(obstime=time)}[name]()


def sunpy_convert(pos, vel, from_frame, to_frame):
    """Cartesian km, km/s of the shape (n, 3) through sunpy."""
    import astropy.units as u
    from astropy.coordinates import CartesianDifferential, CartesianRepresentation, SkyCoord
    data = CartesianRepresentation(pos.T * u.km,
                                   differentials=CartesianDifferential(vel.T * u.km / u.s))
    c = SkyCoord(from_frame.realize_frame(data)).transform_to(to_frame)
    return c.cartesian.xyz.to_value(u.km).T, c.velocity.d_xyz.to_value(u.km / u.s).T


def sunpy_positions(pos, from_frame, to_frame):
    import astropy.units as u
    from astropy.coordinates import CartesianRepresentation, SkyCoord
    c = SkyCoord(from_frame.realize_frame(CartesianRepresentation(pos.T * u.km)))
    return c.transform_to(to_frame).cartesian.xyz.to_value(u.km).T


def sunpy_derivative(pos, vel, a, b, time, step_s=1000.0):
    """The velocity as the rate of sunpy's positions of the moving point,
    over +-2 steps (error ~ (omega step)^4 / 30: 5e-12 of the speed)."""
    import astropy.units as u
    x = {k: sunpy_positions(pos + vel * k * step_s, sunpy_frame(a, time + k * step_s * u.s),
                            sunpy_frame(b, time + k * step_s * u.s)) for k in (-2, -1, 1, 2)}
    return (8 * (x[1] - x[-1]) - (x[2] - x[-2])) / (12 * step_s)


def spherical(c):
    d = np.linalg.norm(c, axis=1)
    return np.stack([np.degrees(np.arctan2(c[:, 1], c[:, 0])),
                     np.degrees(np.arctan2(c[:, 2], np.hypot(c[:, 0], c[:, 1]))), d], axis=1)


def cartesian(s):
    lon, lat = np.radians(s[:, 0]), np.radians(s[:, 1])
    return np.stack([s[:, 2] * np.cos(lat) * np.cos(lon), s[:, 2] * np.cos(lat) * np.sin(lon),
                     s[:, 2] * np.sin(lat)], axis=1)


def random_states(rng, geocentric, n):
    direction = rng.normal(size=(n, 3))
    direction /= np.linalg.norm(direction, axis=1)[:, None]
    if geocentric:  # low Earth orbit to beyond the geostationary one
        r, speed = rng.uniform(6578, 45000, n), 10
    else:
        r, speed = rng.uniform(0.1, 5, n) * AU_KM, 100
    return direction * r[:, None], rng.uniform(-speed, speed, (n, 3))


def sundisk_convert(t, model, from_name, to_name, pos, vel):
    if from_name in ("hgs", "hgc"):
        pos = spherical(pos)
    out = probe(["convert %.17g %s %s %s 1 %s" % (t, model, from_name, to_name,
                                                    " ".join("%.17g" % x for x in p + v))
                 for p, v in zip(pos.tolist(), vel.tolist())])
    p = cartesian(out[:, :3]) if to_name in ("hgs", "hgc") else out[:, :3]
    return p, out[:, 3:]


# The frame, the frame sundisk compares it through, and whether it is
# geocentric.  Every frame but itrs is held against icrf (sunpy's HCRS).
FRAMES = [("hgs", "icrf", False), ("heeq", "icrf", False), ("hgc", "icrf", False),
          ("hci", "icrf", False), ("hae", "icrf", False), ("hee", "icrf", False),
          ("gei", "icrf", True), ("itrs", "gcrs", True)]


def worst(peers, name, base, geocentric, into, own_velocities=None):
    """The largest position and velocity differences over 1,000 states.

    sunpy's velocities are central differences over one second.  For hgc
    they carry the rounding of its meridian angle (some 1e5 degrees, 8e-14
    rad of noise, 0.1 m/s at 5 au when divided by the second), so for hgc
    the velocity is taken as the rate of sunpy's positions over a longer
    step instead."""
    if own_velocities is None:
        own_velocities = name != "hgc"
    rng = np.random.default_rng(sum(map(ord, name + base)) + into)
    dp = dv = 0.0
    for k, (time, t) in enumerate(zip(peers["times"], peers["ts"])):
        pos, vel = random_states(rng, geocentric, PER_INSTANT)
        earth_km = peers["earth"][k][:3] / 1000
        a, b = (base, name) if into else (name, base)
        if a == "icrf" and geocentric:
            pos = pos + earth_km  # random about the Earth, given heliocentric
        p1, v1 = sundisk_convert(t, "iau", a, b, pos, vel)
        p2, v2 = sunpy_convert(pos, vel, sunpy_frame(a, time), sunpy_frame(b, time))
        if not own_velocities:
            v2 = sunpy_derivative(pos, vel, a, b, time)
        dp = max(dp, float(np.max(np.linalg.norm(p1 - p2, axis=1))))
        dv = max(dv, float(np.max(np.linalg.norm(v1 - v2, axis=1))))
    return dp, dv


@pytest.mark.parametrize("into", [True, False], ids=["into", "out_of"])
@pytest.mark.parametrize("name,base,geocentric", FRAMES, ids=[f[0] for f in FRAMES])
def test_frame_against_sunpy(peers, name, base, geocentric, into):
    dp, dv = worst(peers, name, base, geocentric, into)
    print("%s %s: %.3g m, %.3g mm/s" % (name, "into" if into else "out of", dp * 1e3, dv * 1e6))
    assert dp < (GEO_KM if geocentric else HELIO_KM)
    assert dv < SPEED_KM_S


def test_sunpys_own_rounding(peers):
    """With sunpy's own helpers the differences are their rounding: for hci
    below 5e-7 of the distance (a few hundred km at 5 au), for hee below 3e-9
    (a few hundred metres); the stable helpers remove it (above).  sunpy's
    own hgc velocities are within their rounding, 0.5 m/s."""
    _, dv = worst(peers, "hgc", "icrf", False, True, own_velocities=True)
    assert dv < 5e-4
    tr = peers["transformations"]
    for name, f in peers["kept"].items():
        setattr(tr, name, f)
    try:
        for name, bound in (("hci", 5e-7), ("hee", 3e-9)):
            dp, _ = worst(peers, name, "icrf", False, True)
            assert 5 * AU_KM * 1e-14 < dp < 5 * AU_KM * bound, name
    finally:
        for name, f in peers["stable"].items():
            setattr(tr, name, f)


def test_the_ephemerides_differ(peers):
    """Why sunpy is given the table's Earth: its own (epv00) is thousands of
    km away, some 1e-7 rad of hgs longitude at 5 au."""
    import astropy.units as u
    from astropy.coordinates import get_body_barycentric
    tr = peers["transformations"]
    for (time, e) in zip(peers["times"], peers["earth"]):
        own = (get_body_barycentric("earth", time) - get_body_barycentric("sun", time))
        d = np.linalg.norm(own.xyz.to_value(u.km) - e[:3] / 1000)
        assert 0.1 < d < 100, d
        assert tr.get_body_barycentric is not get_body_barycentric
