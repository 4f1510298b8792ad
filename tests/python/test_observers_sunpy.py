"""Observers away from the Earth against sunpy 4.1 given the same observer:
Mars from the table, and spacecraft states in hgs, heeq and hae.

sunpy cannot read JPL tables, so it is given the states sundisk reads:
Mars relative to the Sun from ``Table.state`` (km, km/s) at the Julian date
the library reads for the instant, and the Earth (which sets the hgs axes)
from the same table, moving on a straight line through the instant (sunpy
takes frame velocities from finite differences over a second).  Its own
ephemeris (ERFA's epv00) puts the Earth thousands of km away, which would
turn hgs by 1e-5 rad.

What sunpy gives for any observer: its position in HGS (B0 is the
observer's latitude, the Stonyhurst longitude its longitude), in
HeliographicCarrington(observer="self") (L0, with the light time from the
nearest point of the surface, as sunpy's L0 has it for the Earth), its
distance and angular radius.  sunpy has no observer velocity resolved
radial/north/west (OBS_VR, OBS_VN, OBS_VW), and its P is for the Earth
only; both are computed here from the state sunpy converted:
  * VR, VN, VW: the velocity relative to the Sun on the unit vectors r, the
    Sun's pole less its part along r, and pole x r, with the pole of sunpy's
    HGS and r from the Sun's centre as the light left it (the Sun moved by
    its barycentric velocity over the light time), as sundisk resolves
    them.  Taken at the Sun's centre now instead, the directions turn by up
    to 4e-8 rad for Mars (8 km across 1.4 au), up to 1 mm/s of its 24 km/s
    where the Sun's motion lies across the line of sight (at this instant
    it lies nearly along it: 1e-5 m/s);
  * P: sunpy's own construction (_sun_north_angle_to_z: the Sun's centre
    and north pole projected on the sky by cross products), with the
    observer's apparent directions (ERFA's aberration by its barycentric
    velocity) and the pole of the true equator of date from ERFA's IAU
    2006/2000A matrix.  For the Earth this construction agrees with sunpy's
    P within its 0.6" (test_the_p_construction_is_sunpys_for_the_earth).

sundisk's iau L0 and B0 look from where the Sun's centre was when the light
left it, sunpy's from where it is: 8 km of the Sun's motion, 0.008" at
Mars, inside the 0.02" held.
"""
import os
import warnings

import erfa
import numpy as np
import pytest

import sundisk

try:
    import sunpy.coordinates  # noqa: F401
except ImportError:  # a peer the tests' set-up installs
    if not os.environ.get("SUNDISK_ALLOW_MISSING"):
        raise
    pytest.skip("sunpy is not installed (SUNDISK_ALLOW_MISSING is set)", allow_module_level=True)

AU_KM = 149597870.691
C_KM_S = 299792.458
RSUN_KM = sundisk.NOMINAL_RSUN_KM
ARCSEC = 1 / 3600
WHEN = "2024-04-08T18:17:00"
L0_B0_ARCSEC, P_ARCSEC, DISTANCE_KM, SPEED_M_S = 0.02, 0.01, 1e-3, 1e-3


def jd_tt(t):
    # As the library reads the table for an instant in the classic model.
    return (t + 32.184) / 86400 + sundisk.EPOCH_JD


def jd_tdb(t):
    # As the iau model reads it: TDB by ERFA's own series.
    return jd_tt(t) + erfa.dtdb(jd_tt(t), 0.0, 0.0, 0.0, 0.0, 0.0) / 86400


@pytest.fixture(scope="module")
def peer():
    """sunpy offline, with the table's Earth; the instant both ways."""
    warnings.simplefilter("ignore")
    from astropy.utils import iers
    iers.conf.auto_download = False
    import astropy.units as u
    from astropy.coordinates import CartesianRepresentation
    from astropy.time import Time
    import sunpy.coordinates.ephemeris as ephemeris
    import sunpy.coordinates.sun as sun
    import sunpy.coordinates.transformations as transformations

    time = Time(WHEN, scale="utc")
    t = sundisk.parse_time(WHEN + "Z")
    table = sundisk.Table()
    earth = table.state("earth", "sun", jd_tt(t), km=True)
    original = transformations.get_body_barycentric

    def barycentric(body, when, ephemeris=None):
        sun_now = original("sun", when, ephemeris=ephemeris)
        if body.lower() != "earth":
            return original(body, when, ephemeris=ephemeris)
        dt = np.asarray((when - time).to_value("s"))
        xyz = [earth[i] + earth[i + 3] * dt for i in range(3)]
        return sun_now + CartesianRepresentation(*xyz, unit=u.km)

    saved = [(m, m.get_body_barycentric) for m in (transformations, sun, ephemeris)]
    for m, _ in saved:
        m.get_body_barycentric = barycentric
    sun_bary = table.state("sun", "solar system barycentre", jd_tt(t), km=True)
    yield {"time": time, "t": t, "table": table, "earth": earth, "sun_bary": sun_bary}
    for m, f in saved:
        m.get_body_barycentric = f
    table.close()


def sunpy_hcrs(frame, time, pos, vel):
    """A state given in a frame (Cartesian km, km/s) as sunpy puts it in HCRS."""
    import astropy.units as u
    from astropy.coordinates import (HCRS, CartesianDifferential, CartesianRepresentation,
                                     HeliocentricMeanEcliptic, SkyCoord)
    from sunpy.coordinates import frames
    f = {"icrf": lambda: HCRS(obstime=time),
         "hgs": lambda: frames.HeliographicStonyhurst(obstime=time),
         "heeq": lambda: frames.HeliographicStonyhurst(obstime=time),
         "hae": lambda: HeliocentricMeanEcliptic(obstime=time, equinox="J2000")}[frame]()
    data = CartesianRepresentation(np.asarray(pos) * u.km,
                                   differentials=CartesianDifferential(np.asarray(vel) * u.km / u.s))
    c = SkyCoord(f.realize_frame(data)).transform_to(HCRS(obstime=time))
    return c.cartesian.xyz.to_value(u.km), c.velocity.d_xyz.to_value(u.km / u.s)


def sunpy_view(p, pos, vel):
    """What sunpy gives, or sunpy's constructions give, for an observer at
    pos, vel (HCRS, km, km/s)."""
    import astropy.units as u
    import erfa
    from astropy.coordinates import (HCRS, CartesianRepresentation, SkyCoord,
                                     SphericalRepresentation)
    from sunpy.coordinates import frames, sun
    time = p["time"]
    obs = SkyCoord(HCRS(CartesianRepresentation(pos * u.km), obstime=time))
    hgs = obs.transform_to(frames.HeliographicStonyhurst(obstime=time))
    hgc = obs.transform_to(frames.HeliographicCarrington(obstime=time, observer="self"))
    d = np.linalg.norm(pos)
    pole = SkyCoord(SphericalRepresentation(0 * u.deg, 90 * u.deg, 1 * u.km),
                    frame=frames.HeliographicStonyhurst, obstime=time)
    e3 = pole.transform_to(HCRS(obstime=time)).cartesian.xyz.to_value(u.km)
    e3 /= np.linalg.norm(e3)

    light_s = (d - RSUN_KM) / C_KM_S
    r = pos + p["sun_bary"][3:] * light_s
    rhat = r / np.linalg.norm(r)
    north = e3 - np.dot(e3, rhat) * rhat
    north /= np.linalg.norm(north)
    west = np.cross(e3, rhat)
    west /= np.linalg.norm(west)

    # P: sunpy's _sun_north_angle_to_z for this observer.
    jd = jd_tt(p["t"])
    cip = erfa.pnm06a(jd, 0.0)[2]
    v_bary = (vel + p["sun_bary"][3:]) / C_KM_S
    bm1 = np.sqrt(1 - np.dot(v_bary, v_bary))

    def apparent(x):
        return erfa.ab(x / np.linalg.norm(x), v_bary, np.linalg.norm(r) / AU_KM, bm1)

    sky_normal = apparent(-r)
    sun_north = apparent(-r + RSUN_KM * e3)
    north_in_sky = np.cross(sun_north, sky_normal)
    z_in_sky = np.cross(cip, sky_normal)
    north_in_sky /= np.linalg.norm(north_in_sky)
    z_in_sky /= np.linalg.norm(z_in_sky)
    p_deg = np.degrees(np.arctan2(np.dot(np.cross(north_in_sky, z_in_sky), sky_normal),
                                  np.dot(north_in_sky, z_in_sky)))
    return {"l0_deg": hgc.lon.deg, "b0_deg": hgs.lat.deg, "hgln_deg": hgs.lon.deg,
            "dist_km": d, "p_deg": p_deg,
            "radius_arcsec": sun._angular_radius(sun.constants.radius, d * u.km).arcsec,
            "vr_m_s": 1e3 * np.dot(vel, rhat), "vn_m_s": 1e3 * np.dot(vel, north),
            "vw_m_s": 1e3 * np.dot(vel, west)}


def gap_deg(a, b):
    return abs((a - b + 180) % 360 - 180)


def assert_agree(view, expected, what):
    assert gap_deg(view.l0_deg, expected["l0_deg"]) < L0_B0_ARCSEC * ARCSEC, what
    assert abs(view.b0_deg - expected["b0_deg"]) < L0_B0_ARCSEC * ARCSEC, what
    assert gap_deg(view.hgln_deg, expected["hgln_deg"]) < L0_B0_ARCSEC * ARCSEC, what
    assert abs(view.dist_au * AU_KM - expected["dist_km"]) < DISTANCE_KM, what
    assert abs(view.p_deg - expected["p_deg"]) < P_ARCSEC * ARCSEC, what
    assert abs(view.radius_arcsec - expected["radius_arcsec"]) < 1e-6, what
    for v in ("vr_m_s", "vn_m_s", "vw_m_s"):
        assert abs(getattr(view, v) - expected[v]) < SPEED_M_S, (what, v)


def test_mars_agrees_with_sunpy_given_the_same_mars(peer):
    mars = peer["table"].state("mars", "sun", jd_tdb(peer["t"]), km=True)
    view = sundisk.observe(WHEN + "Z", observer="mars", model="iau").view
    expected = sunpy_view(peer, mars[:3], mars[3:])
    print({k: (getattr(view, k) if k != "dist_km" else view.dist_au * AU_KM) - x
           for k, x in expected.items()})
    assert_agree(view, expected, "mars")


# Spacecraft-like states: Solar Orbiter near perihelion, Parker Solar Probe
# at 9.9 solar radii, a craft at L1, one trailing the Earth like STEREO-B;
# positions (hgs: lon, lat deg, km) and velocities km/s in the frame.
CRAFT = [
    ("hgs", (-35.0, 4.0, 0.29 * AU_KM), (10.0, 40.0, -3.0), "solar orbiter"),
    ("hgs", (120.0, -3.4, 9.86 * RSUN_KM), (-20.0, 190.0, 5.0), "parker solar probe"),
    ("heeq", (0.99 * 1.0016 * AU_KM, 2.0e5, -1.0e5), (0.0, -0.05, 0.1), "l1"),
    ("hae", (-0.4 * AU_KM, 0.92 * AU_KM, 0.002 * AU_KM), (-27.0, -11.5, 0.4), "stereo-b"),
]


@pytest.mark.parametrize("frame, position, velocity, note", CRAFT, ids=[c[3] for c in CRAFT])
def test_a_spacecraft_state_agrees_with_sunpy(peer, frame, position, velocity, note):
    pos = np.array(position)
    if frame == "hgs":  # sunpy takes it Cartesian; sundisk spherical
        lon, lat = np.radians(pos[0]), np.radians(pos[1])
        cart = pos[2] * np.array([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon),
                                  np.sin(lat)])
    else:
        cart = pos
    hcrs_pos, hcrs_vel = sunpy_hcrs(frame, peer["time"], cart, velocity)
    expected = sunpy_view(peer, hcrs_pos, hcrs_vel)
    view = sundisk.observe(WHEN + "Z", model="iau",
                           observer=sundisk.State(frame, position, velocity)).view
    assert_agree(view, expected, note)
    # Without the velocity: the geometry stays, the velocities are absent.
    still = sundisk.observe(WHEN + "Z", model="iau", observer=sundisk.State(frame, position)).view
    assert np.isnan(still.vr_m_s) and np.isnan(still.vn_m_s) and np.isnan(still.vw_m_s)
    assert still.l0_deg == view.l0_deg and still.b0_deg == view.b0_deg


def test_the_p_construction_is_sunpys_for_the_earth(peer):
    from sunpy.coordinates import sun
    e = peer["earth"]
    expected = sunpy_view(peer, e[:3], e[3:])
    assert abs(expected["p_deg"] - sun.P(peer["time"]).deg) < 0.6 * ARCSEC
    view = sundisk.observe(WHEN + "Z", model="iau").earth
    assert abs(view.p_deg - expected["p_deg"]) < P_ARCSEC * ARCSEC
