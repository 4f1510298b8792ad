"""Points on the disk against sunpy 4.1's frames given the same observer:
Helioprojective <-> HeliographicStonyhurst / HeliographicCarrington(observer)
<-> Heliocentric(observer), within 0.01" and 1e-6 deg; and the
differential rotation against sunpy's diff_rot and solar_rotate_coordinate.
The hcc tolerance (10 m) is explained where it is set.

sunpy is given the observer sundisk's viewer holds (its Stonyhurst
longitude, latitude and distance) and, since its hgs and hgc axes follow
the Earth, the Earth the table gives at each instant (its own ephemeris,
ERFA's epv00, is thousands of km off, 1e-5 deg in L0).
"""
import os
import warnings

import numpy as np
import pytest

import sundisk

try:
    import sunpy.coordinates  # noqa: F401
except ImportError:
    if not os.environ.get("SUNDISK_ALLOW_MISSING"):
        raise
    pytest.skip("sunpy is not installed (SUNDISK_ALLOW_MISSING is set)", allow_module_level=True)

RSUN_KM = sundisk.NOMINAL_RSUN_KM
WHEN = ["2024-04-08T18:17:00", "2024-04-10T00:17:00", "2024-04-14T18:17:00",
        "2011-02-01T06:00:00"]
# hcc within 10 m: sunpy's law of cosines cancels D^2 - Rsun^2 against
# D^2 cos^2, 1 m of rounding at the limb; 10 m is 1.4e-5" from 1 au.
ARCSEC, DEG, KM = 0.01, 1e-6, 1e-2
N = 2000


def jd_tt(t):
    return (t + 32.184) / 86400 + sundisk.EPOCH_JD


@pytest.fixture(scope="module")
def peer():
    """sunpy offline, with the table's Earth at each instant of WHEN."""
    warnings.simplefilter("ignore")
    from astropy.utils import iers
    iers.conf.auto_download = False
    import astropy.units as u
    from astropy.coordinates import CartesianRepresentation
    from astropy.time import Time
    import sunpy.coordinates.ephemeris as ephemeris
    import sunpy.coordinates.sun as sun
    import sunpy.coordinates.transformations as transformations

    times = [Time(w, scale="utc") for w in WHEN]
    ts = [sundisk.parse_time(w + "Z") for w in WHEN]
    table = sundisk.Table()
    earth = [table.state("earth", "sun", jd_tt(t), km=True) for t in ts]
    original = transformations.get_body_barycentric

    def barycentric(body, when, ephemeris=None):
        sun_now = original("sun", when, ephemeris=ephemeris)
        if body.lower() != "earth":
            return original(body, when, ephemeris=ephemeris)
        k = int(np.argmin([abs(float(np.mean((when - w).to_value("s")))) for w in times]))
        dt = np.asarray((when - times[k]).to_value("s"))
        e = earth[k]
        xyz = [e[i] + e[i + 3] * dt for i in range(3)]
        return sun_now + CartesianRepresentation(*xyz, unit=u.km)

    saved = [(m, m.get_body_barycentric) for m in (transformations, sun, ephemeris)]
    for m, _ in saved:
        m.get_body_barycentric = barycentric
    yield {"times": times, "ts": ts, "table": table}
    for m, f in saved:
        m.get_body_barycentric = f
    table.close()


OBSERVERS = {
    "earth": None,
    "mars": "mars",
    # A spacecraft near the Sun, well off the Earth's line: Solar Orbiter's kind.
    "orbiter": sundisk.State("hgs", [62.0, 6.5, 0.29 * 149597870.691]),
}


def viewer(p, k, observer, model):
    """sundisk's viewer and the same observer as a sunpy frame."""
    import astropy.units as u
    from sunpy.coordinates import frames
    row = sundisk.viewer_numbers(p["ts"][k], time_format="tai", observer=observer,
                                 table=p["table"], model=model)
    obs = frames.HeliographicStonyhurst(row[1] * u.deg, row[2] * u.deg, row[3] * u.km,
                                        obstime=p["times"][k])
    return row, obs


def sunpy_frames(p, k, obs):
    from sunpy.coordinates import frames
    t = p["times"][k]
    return {"hpc": frames.Helioprojective(observer=obs, obstime=t),
            "hgs": frames.HeliographicStonyhurst(obstime=t),
            "hgc": frames.HeliographicCarrington(observer=obs, obstime=t),
            "hcc": frames.Heliocentric(observer=obs, obstime=t)}


def sunpy_values(c, frame):
    import astropy.units as u
    if frame == "hpc":
        return c.Tx.to_value(u.arcsec), c.Ty.to_value(u.arcsec)
    if frame in ("hgs", "hgc"):
        return c.lon.to_value(u.deg), c.lat.to_value(u.deg)
    xyz = c.cartesian.xyz.to_value(u.km)
    return xyz[0], xyz[1], xyz[2]


def sunpy_from(frame_obj, frame, a, b, c=None):
    import astropy.units as u
    from astropy.coordinates import SkyCoord
    if frame == "hpc":
        return SkyCoord(a * u.arcsec, b * u.arcsec, frame=frame_obj)
    if frame in ("hgs", "hgc"):
        r = RSUN_KM if c is None else c
        return SkyCoord(a * u.deg, b * u.deg, r * u.km, frame=frame_obj)
    return SkyCoord(a * u.km, b * u.km, c * u.km, frame=frame_obj,
                    representation_type="cartesian")


def angle_difference(x, y, period):
    d = np.asarray(x) - np.asarray(y)
    return (d + period / 2) % period - period / 2


def hpc_points(rng, radius_arcsec, kind):
    """Points on the disk: anywhere, or within 1e-3 of a radius of the limb."""
    angle = rng.uniform(0, 2 * np.pi, N)
    if kind == "random":
        r = radius_arcsec * np.sqrt(rng.uniform(0, 0.998, N))
    else:
        r = radius_arcsec * (1 - rng.uniform(1e-7, 1e-3, N))
    return r * np.cos(angle), r * np.sin(angle)


FIELDS = {"hpc": ("hpc_x_arcsec", "hpc_y_arcsec"), "hgs": ("hgs_lon_deg", "hgs_lat_deg"),
          "hgc": ("hgc_lon_deg", "hgc_lat_deg"), "hcc": ("hcc_x_km", "hcc_y_km", "hcc_z_km")}
TOLERANCE = {"hpc": ARCSEC, "hgs": DEG, "hgc": DEG, "hcc": KM}
PERIOD = {"hpc": 1296000.0, "hgs": 360.0, "hgc": 360.0, "hcc": None}


def check(ours, theirs, frame, what):
    tol = TOLERANCE[frame]
    for name, x, y in zip(FIELDS[frame], (getattr(ours, n) for n in FIELDS[frame]), theirs):
        d = angle_difference(x, y, PERIOD[frame]) if PERIOD[frame] else np.asarray(x) - y
        # At a pole every longitude is the same place.
        if name.endswith("lon_deg"):
            d = d * np.cos(np.radians(ours.hgs_lat_deg))
        worst = np.nanmax(np.abs(d))
        assert worst < tol, f"{what}: {name} off by {worst:.3g}"
        assert np.array_equal(np.isnan(x), np.isnan(y)), f"{what}: {name} NaN differently"


CASES = [(k, o, m) for k, o, m in [(0, "earth", "iau"), (0, "earth", "classic"), (1, "earth", "iau"),
                                    (3, "mars", "iau"), (0, "orbiter", "iau"),
                                    (3, "orbiter", "classic")]]


@pytest.mark.parametrize("k,who,model", CASES)
@pytest.mark.parametrize("kind", ["random", "limb"])
def test_hpc_to_every_frame_as_sunpy(peer, k, who, model, kind):
    row, obs = viewer(peer, k, OBSERVERS[who], model)
    rng = np.random.default_rng(k * 7 + len(who) + len(kind))
    x, y = hpc_points(rng, row[8], kind)
    ours = sundisk.convert_points(peer["ts"][k], x, y, time_format="tai",
                                  observer=OBSERVERS[who], table=peer["table"], model=model)
    assert (ours.on_disk == 1).all() and (ours.missed == 0).all()
    f = sunpy_frames(peer, k, obs)
    c = sunpy_from(f["hpc"], "hpc", x, y)
    for to in ("hgs", "hgc", "hcc"):
        if model == "classic" and to == "hgc":
            continue  # sunpy's Carrington meridian is the iau one
        check(ours, sunpy_values(c.transform_to(f[to]), to), to, f"{who} {model} hpc->{to}")


@pytest.mark.parametrize("k,who,model", CASES)
def test_heliographic_and_heliocentric_to_hpc_as_sunpy(peer, k, who, model):
    """Both hemispheres, the poles and the limb's ring; the far side is
    given too (sunpy gives it a place behind the disk, as sundisk does)."""
    row, obs = viewer(peer, k, OBSERVERS[who], model)
    rng = np.random.default_rng(100 + k)
    lon = np.concatenate([rng.uniform(-180, 180, N), [0, 0, 37, -120], row[1] + 90 + [0, 1e-4, -1e-4]])
    lat = np.concatenate([np.degrees(np.arcsin(rng.uniform(-1, 1, N))), [90, -90, 90, -90],
                          [0, 0, 0]])
    f = sunpy_frames(peer, k, obs)
    for frm in ("hgs", "hgc"):
        if model == "classic" and frm == "hgc":
            continue
        ours = sundisk.convert_points(peer["ts"][k], lon, lat, from_frame=frm, time_format="tai",
                                      observer=OBSERVERS[who], table=peer["table"], model=model)
        c = sunpy_from(f[frm], frm, lon, lat)
        check(ours, sunpy_values(c.transform_to(f["hpc"]), "hpc"), "hpc", f"{who} {frm}->hpc")
        check(ours, sunpy_values(c.transform_to(f["hcc"]), "hcc"), "hcc", f"{who} {frm}->hcc")
        # The far side is behind the disk, the near side on it.
        hcc_z = c.transform_to(f["hcc"]).cartesian.z.value
        near = ours.mu > 1e-9
        assert np.array_equal(ours.on_disk == 1, near), f"{who} {frm}: on_disk is not mu > 0"
        horizon = RSUN_KM**2 / row[3]
        np.testing.assert_array_equal(hcc_z[np.abs(ours.mu) > 1e-6] > horizon,
                                      ours.mu[np.abs(ours.mu) > 1e-6] > 0)
    # hcc with its own z back to hgs.
    ours = sundisk.convert_points(peer["ts"][k], lon, lat, from_frame="hgs", time_format="tai",
                                  observer=OBSERVERS[who], table=peer["table"], model=model)
    back = sundisk.convert_points(peer["ts"][k], ours.hcc_x_km, ours.hcc_y_km, ours.hcc_z_km,
                                  from_frame="hcc", time_format="tai", observer=OBSERVERS[who],
                                  table=peer["table"], model=model)
    c = sunpy_from(f["hcc"], "hcc", ours.hcc_x_km, ours.hcc_y_km, ours.hcc_z_km)
    check(back, sunpy_values(c.transform_to(f["hgs"]), "hgs"), "hgs", f"{who} hcc->hgs")


def test_the_done_example_and_an_off_disk_point(peer):
    """-point 300,-200 -to-frame hgc at 2024-04-08T18:17Z in the iau model;
    a point off the disk is NaN with its flag, as sunpy's make_3d is NaN."""
    row, obs = viewer(peer, 0, None, "iau")
    f = sunpy_frames(peer, 0, obs)
    ours = sundisk.convert_points(peer["ts"][0], [300, 1200, 0, -957.7], [-200, 0, 0, 0],
                                  time_format="tai", table=peer["table"], model="iau")
    theirs = sunpy_values(sunpy_from(f["hpc"], "hpc", np.array([300.0, 1200, 0, -957.7]),
                                     np.array([-200.0, 0, 0, 0])).transform_to(f["hgc"]), "hgc")
    check(ours, theirs, "hgc", "the example")
    np.testing.assert_array_equal(ours.missed, [0, 1, 0, 0])
    np.testing.assert_array_equal(ours.on_disk, [1, 0, 1, 1])
    assert np.isnan(ours.hgc_lon_deg[1]) and np.isnan(ours.mu[1])
    assert ours.limb_arcsec[1] == pytest.approx(row[8] - 1200, abs=1e-6)
    # mu at the centre and an independent mu: the angle between the
    # vertical (sunpy's hcc place) and the line of sight to the observer.
    c = sunpy_from(f["hpc"], "hpc", np.array([300.0]), np.array([-200.0])).transform_to(f["hcc"])
    p = c.cartesian.xyz.to_value("km")[:, 0]
    to_obs = np.array([0, 0, row[3]]) - p
    mu = np.dot(p, to_obs) / np.linalg.norm(p) / np.linalg.norm(to_obs)
    assert ours.mu[0] == pytest.approx(mu, abs=1e-11)
    assert ours.mu[2] == pytest.approx(1, abs=1e-15)


@pytest.mark.parametrize("rate", ["howard", "snodgrass", "allen"])
def test_differential_rotation_is_sunpys_diff_rot(rate):
    import astropy.units as u
    from sunpy.physics.differential_rotation import diff_rot
    lat = np.linspace(-90, 90, 37)
    for days in (-3.5, 0.25, 1, 27):
        theirs = diff_rot(days * u.day, lat * u.deg, rot_type=rate, frame_time="sidereal")
        ours = sundisk.differential_rotation(lat, days * 86400, rate)
        d = angle_difference(ours, theirs.to_value(u.deg), 360)
        assert np.abs(d).max() < 1e-9, (rate, days)


@pytest.mark.parametrize("rate", ["howard", "snodgrass", "allen"])
@pytest.mark.parametrize("pair", [(0, 1, None, None), (0, 2, None, None),
                                  (1, 0, None, None), (0, 0, None, "orbiter")])
def test_rotation_is_sunpys_solar_rotate_coordinate(peer, rate, pair):
    """From the Earth at one instant to the Earth (or a spacecraft) at
    another: within 0.01" where sunpy's point is in front of the Sun, and
    NaN with on_disk 0 where it has gone behind the limb."""
    import astropy.units as u
    from sunpy.physics.differential_rotation import solar_rotate_coordinate
    k1, k2, who1, who2 = pair
    o1, o2 = OBSERVERS[who1 or "earth"], OBSERVERS[who2 or "earth"]
    row1, obs1 = viewer(peer, k1, o1, "iau")
    _, obs2 = viewer(peer, k2, o2, "iau")
    rng = np.random.default_rng(k1 * 10 + k2)
    x, y = hpc_points(rng, row1[8], "random")
    ours = sundisk.rotate_points(peer["ts"][k1], x, y, to_times=peer["ts"][k2],
                                 time_format="tai", observer=o1, to_observer=o2, rate=rate,
                                 table=peer["table"], model="iau")
    c = sunpy_from(sunpy_frames(peer, k1, obs1)["hpc"], "hpc", x, y)
    r = solar_rotate_coordinate(c, observer=obs2, rot_type=rate)
    from sunpy.coordinates import frames
    z = r.transform_to(frames.Heliocentric(observer=obs2, obstime=r.obstime)).cartesian.z
    # In front of the limb: above the viewer's horizon plane z = Rsun^2/D
    # (not z = 0: from 1 au the limb lies 3200 km toward the viewer).
    front = z.to_value(u.km) > RSUN_KM**2 / obs2.radius.to_value(u.km)
    assert front.any() and not front.all()
    assert np.array_equal(ours.on_disk == 1, front)
    for ours_v, theirs_v in ((ours.hpc_x_arcsec, r.Tx), (ours.hpc_y_arcsec, r.Ty)):
        d = np.abs(ours_v[front] - theirs_v.to_value(u.arcsec)[front])
        assert d.max() < ARCSEC, (rate, pair, d.max())
        assert np.isnan(ours_v[~front]).all()
    assert np.isfinite(ours.hgs_lat_deg).all()


def test_rotation_by_nothing_changes_nothing(peer):
    x, y = np.array([300.0, -800, 0]), np.array([-200.0, 100, 900])
    ours = sundisk.rotate_points(peer["ts"][0], x, y, by_s=0.0, time_format="tai",
                                 table=peer["table"], model="iau")
    np.testing.assert_allclose(ours.hpc_x_arcsec, x, atol=1e-9)
    np.testing.assert_allclose(ours.hpc_y_arcsec, y, atol=1e-9)


def Points_of(p, n):
    return type(p)(*(x[:n] for x in p))


def test_a_million_points_in_one_call_against_sunpy(peer):
    """The figure of the closing note: points/s of both, in one run."""
    import time

    import astropy.units as u
    row, obs = viewer(peer, 0, None, "iau")
    rng = np.random.default_rng(5)
    x, y = hpc_points(rng, row[8], "random")
    big_x, big_y = np.resize(x, 10**6), np.resize(y, 10**6)
    start = time.perf_counter()
    ours = sundisk.convert_points(peer["ts"][0], big_x, big_y, time_format="tai",
                                  table=peer["table"], model="iau")
    ours_s = time.perf_counter() - start
    assert ours.hgs_lon_deg.shape == (10**6,)
    f = sunpy_frames(peer, 0, obs)
    n = 10**5
    c = sunpy_from(f["hpc"], "hpc", big_x[:n], big_y[:n])
    start = time.perf_counter()
    theirs = c.transform_to(f["hgs"])
    sunpy_s = time.perf_counter() - start
    check(Points_of(ours, n), sunpy_values(theirs, "hgs"), "hgs", "a million points")
    print(f"\nsundisk.convert_points: {1e6 / ours_s / 1e6:.2f} M points/s (1e6 points, every "
          f"field); sunpy hpc->hgs: {n / sunpy_s / 1e6:.3f} M points/s ({n} points)")
    assert u.deg  # astropy imported for sunpy's use


def test_arrays_broadcast_against_the_times_and_the_observer(peer):
    """Three instants by four points; a site per instant; one viewer per
    distinct instant, each point converted as it would be alone."""
    ts = np.array(peer["ts"][:3])[:, None]
    x, y = np.array([0.0, 300, -500, 2000]), np.array([0.0, -200, 400, 0])
    p = sundisk.convert_points(ts, x, y, time_format="tai", table=peer["table"], model="iau")
    assert p.hgs_lat_deg.shape == (3, 4)
    for i in range(3):
        for j in range(4):
            one = sundisk.convert_points(float(ts[i, 0]), x[j], y[j], time_format="tai",
                                         table=peer["table"], model="iau")
            assert isinstance(one.mu, float)
            for name in ("hgs_lon_deg", "hgc_lat_deg", "mu", "missed"):
                a, b = getattr(p, name)[i, j], getattr(one, name)
                assert (np.isnan(a) and np.isnan(b)) or a == b, (name, i, j)
    site = sundisk.Site([-118.0, 10.0, 140.0], 34.0, 100.0)
    q = sundisk.convert_points(ts[:, 0], 100.0, 50.0, time_format="tai", observer=site,
                               table=peer["table"], model="iau", to_frame="hgs")
    assert q[0].shape == (3,)


@pytest.mark.parametrize("kwargs,error,text", [
    ({"from_frame": "icrf"}, ValueError, "from_frame: 'icrf' is not one of hpc, hgs, hgc, hcc"),
    ({"to_frame": "hee"}, ValueError, "to_frame: 'hee' is not one of"),
    ({"north": "up"}, ValueError, "north: 'up' is not 'solar' or 'celestial'"),
    ({"model": "new"}, ValueError, "model: 'new' is not"),
    ({"from_frame": "hgs", "b": 95.0}, ValueError, "point 1 (hgs 10, 95, nan) has a latitude"),
])
def test_what_convert_points_refuses(peer, kwargs, error, text):
    b = kwargs.pop("b", 20.0)
    with pytest.raises(error) as e:
        sundisk.convert_points(peer["ts"][0], [0.0, 10.0], [0.0, b], time_format="tai",
                               table=peer["table"], **kwargs)
    assert text in str(e.value)


def test_what_rotate_points_refuses(peer):
    with pytest.raises(TypeError, match="give to_times or by_s"):
        sundisk.rotate_points(peer["ts"][0], 0.0, 0.0, time_format="tai", table=peer["table"])
    with pytest.raises(ValueError, match="rate: 'rigid' is not one of howard, snodgrass, allen"):
        sundisk.rotate_points(peer["ts"][0], 0.0, 0.0, by_s=1.0, rate="rigid",
                              time_format="tai", table=peer["table"])


BINARY = os.environ.get("SUNDISK_BINARY", "")


def program(*args, stdin=None):
    import subprocess
    r = subprocess.run([BINARY, *args], input=stdin, capture_output=True, text=True, timeout=60)
    return r


@pytest.mark.skipif(not BINARY, reason="SUNDISK_BINARY not set")
def test_the_program_gives_sunpys_carrington_place_and_nan_off_the_disk(peer):
    """sundisk 2024-04-08T18:17Z -model iau -point 300,-200 -to-frame hgc -o csv,
    and a point off the disk: empty values (not a number) and missed 1."""
    import csv
    import io
    r = program("2024-04-08T18:17Z", "-model", "iau", "-point", "300,-200", "-point", "1200,0",
                "-to-frame", "hgc", "-o", "csv")
    assert r.returncode == 0, r.stderr
    rows = list(csv.DictReader(io.StringIO(r.stdout)))
    assert list(rows[0])[:3] == ["time_utc", "hgc_lon_deg", "hgc_lat_deg"]
    row, obs = viewer(peer, 0, None, "iau")
    f = sunpy_frames(peer, 0, obs)
    lon, lat = sunpy_values(sunpy_from(f["hpc"], "hpc", np.array([300.0]), np.array([-200.0]))
                            .transform_to(f["hgc"]), "hgc")
    assert abs(float(rows[0]["hgc_lon_deg"]) - lon[0]) < DEG
    assert abs(float(rows[0]["hgc_lat_deg"]) - lat[0]) < DEG
    assert rows[0]["on_disk"] == "1" and rows[0]["missed"] == "0"
    assert rows[1]["hgc_lon_deg"] == "" and rows[1]["mu"] == "" and rows[1]["missed"] == "1"
    assert float(rows[1]["limb_arcsec"]) == pytest.approx(row[8] - 1200, abs=1e-6)


@pytest.mark.skipif(not BINARY, reason="SUNDISK_BINARY not set")
def test_the_program_reads_points_and_instants_from_standard_input(peer):
    import json
    lines = "300,-200\n2024-04-10T00:17Z 300,-200\n\n-100,50\n"
    r = program("2024-04-08T18:17Z", "-model", "iau", "-points", "-", "-to-frame", "hgs",
                "-o", "json", stdin=lines)
    assert r.returncode == 0, r.stderr
    got = [json.loads(x) for x in r.stdout.splitlines()]
    assert [g["time_utc"][:16] for g in got] == ["2024-04-08T18:17", "2024-04-10T00:17",
                                                "2024-04-08T18:17"]
    for g, (k, x, y) in zip(got, [(0, 300.0, -200.0), (1, 300.0, -200.0), (0, -100.0, 50.0)]):
        ours = sundisk.convert_points(peer["ts"][k], x, y, time_format="tai",
                                      table=peer["table"], model="iau")
        assert g["hgs_lon_deg"] == pytest.approx(ours.hgs_lon_deg, abs=1e-9)
        assert g["hgs_lat_deg"] == pytest.approx(ours.hgs_lat_deg, abs=1e-9)
    bad = program("2024-04-08T18:17Z", "-points", "-", stdin="300\n")
    assert bad.returncode == 1 and "'300': the point is not A,B or A,B,C" in bad.stderr


@pytest.mark.skipif(not BINARY, reason="SUNDISK_BINARY not set")
def test_the_program_turns_points_as_the_module_does(peer):
    r = program("2024-04-08T18:17Z", "-model", "iau", "-point", "300,-200", "-point", "950,0",
                "-rotate-to", "2024-04-10T00:17Z", "-rate", "snodgrass", "-to-frame", "hpc",
                "-o", "csv")
    assert r.returncode == 0, r.stderr
    rows = [line.split(",") for line in r.stdout.splitlines()[1:]]
    ours = sundisk.rotate_points(peer["ts"][0], [300.0, 950.0], [-200.0, 0.0],
                                 to_times=peer["ts"][1], time_format="tai", rate="snodgrass",
                                 table=peer["table"], model="iau")
    assert rows[0][0].startswith("2024-04-10T00:17:00")
    assert float(rows[0][1]) == pytest.approx(ours.hpc_x_arcsec[0], abs=1e-9)
    assert rows[1][1] == "" and ours.on_disk[1] == 0  # turned behind the west limb


@pytest.mark.skipif(not BINARY, reason="SUNDISK_BINARY not set")
@pytest.mark.parametrize("args,message", [
    (["-point", "1,2,3,4"], "-point: '1,2,3,4' is not A,B or A,B,C (numbers)"),
    (["-point", "1,2", "-to-frame", "icrf"], "-to-frame: 'icrf' is not a frame"),
    (["-point", "1,2", "-rate", "rigid"], "-rate: 'rigid' is not a rate"),
    (["-rotate-by", "1d"], "-rotate-to and -rotate-by turn points"),
    (["-point", "1,2", "-n", "2", "-step", "1h"], "points and -o svg are of one instant"),
    (["-points", "file"], "-points: 'file' is not '-'"),
])
def test_what_the_program_refuses_of_points(args, message):
    r = program("2024-04-08T18:17Z", *args)
    assert r.returncode == 2 and message in r.stderr, r.stderr
