"""observe(observer=): bodies, sites and states against the views they must
equal, broadcasting, refusals; threads on the same open file; texts with a
NUL refused."""
import os
import re
import shutil

import erfa
import numpy as np
import pytest

import sundisk

TABLE_DIR = os.environ.get("SUNDISK_TABLE_DIR", "")
ECLIPSE = "2024.04.08_18:17:05.25_UT"
AU_KM = 149597870.691


def views_equal(a, b):
    return all(np.array_equal(x, y, equal_nan=True) for x, y in zip(a, b))


def observe_tai(t, *args, **kw):
    return sundisk.observe(t, *args, time_format="tai", **kw)


def jd_tt(t):
    # As the library reads the table for an instant in the classic model.
    return (np.asarray(t) + 32.184) / 86400 + sundisk.EPOCH_JD


def jd_tdb(t):
    # As the iau and almanac models read it: TDB by ERFA's series.
    tt = jd_tt(t)
    return tt + erfa.dtdb(tt, 0.0, 0.0, 0.0, 0.0, 0.0) / 86400


def extra_table(name):
    path = os.path.abspath(os.path.join(TABLE_DIR, name))
    if not os.path.isfile(path):
        if os.environ.get("SUNDISK_ALLOW_MISSING"):
            pytest.skip(f"{path} was not made (SUNDISK_ALLOW_MISSING is set)")
        pytest.fail(f"{path} was not made; set SUNDISK_ALLOW_MISSING=1 to skip instead")
    return path


@pytest.mark.parametrize("model", sundisk.MODELS)
def test_the_earth_and_a_site_give_the_views_of_observe_to_the_bit(model):
    t = sundisk.parse_time([ECLIPSE, "1999.08.11_11:03", "2059.12.31_23:00"])
    site = sundisk.Site([-70.7, 0.0, 150.0], [-30.2, 89.9, 45.0], [2700.0, 0.0, 1e6])
    both = observe_tai(t, *site, model=model)
    cases = [("earth", both.earth), (sundisk.Body.EARTH, both.earth), (site, both.site)]
    for observer, expected in cases:
        got = observe_tai(t, model=model, observer=observer)
        assert isinstance(got, sundisk.ObserverView)
        assert np.array_equal(got.epoch_s, t)
        assert views_equal(got.view, expected), observer


@pytest.mark.parametrize("name", sorted(sundisk.BODIES))
def test_a_body_is_its_state_from_the_table(name):
    # The body read by the library and the same state given in icrf: the
    # numbers agree to rounding (au to km by the table's own unit) and to
    # a step of the TDB date as one double here (40 us: a metre, 3e-7 m/s).
    t = sundisk.parse_time([ECLIPSE, "1970.06.01"])
    s = sundisk.Table().state(sundisk.BODIES[name], "sun", jd_tdb(t), km=True)
    body = observe_tai(t, model="iau", observer=name.upper()).view
    state = observe_tai(t, model="iau", observer=sundisk.State("icrf", s[:, :3], s[:, 3:])).view
    for field, a, b in zip(sundisk.View._fields, body, state):
        if field.startswith("itrs") and name != "earth":
            assert np.isnan(a).all() and np.isnan(b).all()
            continue
        if field.startswith("itrs") or field == "hgln_deg" and name == "earth":
            continue  # on the Earth the body path keeps the Earth's own zeros
        atol = 1e-6 if field.endswith(("_m_s", "_arcsec", "_s")) else 1e-8
        assert np.allclose(a, b, rtol=1e-12, atol=atol), field


def test_bodies_are_far_apart():
    # Guards the body reaching the library: each its own distance.
    d = {name: sundisk.observe(ECLIPSE, observer=name).view.dist_au for name in sundisk.BODIES}
    assert 0.99 < d["earth"] < 1.01 and abs(d["moon"] - d["earth"]) > 1e-3
    assert 1.3 < d["mars"] < 1.7 and 29 < d["neptune"] < 31 and 0.3 < d["mercury"] < 0.47
    assert abs(d["emb"] - d["earth"]) < 5e-5


def test_hgs_and_heeq_are_one_frame_spherical_and_cartesian():
    # The same spacecraft written both ways (heeq is hgs in Cartesian form)
    # views the same disk.
    lon, lat, r = np.radians(-37.5), np.radians(6.25), 0.42 * AU_KM
    heeq = r * np.array([np.cos(lat) * np.cos(lon), np.cos(lat) * np.sin(lon), np.sin(lat)])
    v = (-12.0, 41.0, 3.5)
    a = sundisk.observe(ECLIPSE, model="iau",
                        observer=sundisk.State("hgs", (-37.5, 6.25, 0.42 * AU_KM), v)).view
    b = sundisk.observe(ECLIPSE, model="iau", observer=sundisk.State("heeq", heeq, v)).view
    for field, x, y in zip(sundisk.View._fields, a, b):
        if not field.startswith("itrs"):
            assert abs(x - y) <= 1e-9 * max(1.0, abs(x)), field
    assert abs(a.hgln_deg + 37.5) < 1e-9 and abs(a.b0_deg - 6.25) < 1e-3


def test_states_broadcast_against_the_times():
    t = sundisk.parse_time([[ECLIPSE], ["2030.01.01"]])                 # (2, 1)
    lon = np.array([-60.0, 0.0, 60.0])
    pos = np.stack([lon, np.zeros(3), np.full(3, 0.5 * AU_KM)], axis=-1)  # (3, 3)
    got = observe_tai(t, model="iau", observer=sundisk.State("hgs", pos))
    assert got.epoch_s.shape == (2, 3) and got.view.l0_deg.shape == (2, 3)
    assert np.allclose(got.view.hgln_deg, np.broadcast_to(lon, (2, 3)), atol=1e-9)
    # B0 from where the Sun stood as the light left it (iau): 1 mas off 0.
    assert np.allclose(got.view.b0_deg, 0, atol=1e-6)
    one = observe_tai(t[1, 0], model="iau", observer=sundisk.State("hgs", pos[2]))
    assert isinstance(one.epoch_s, float) and isinstance(one.view.l0_deg, float)
    assert one.view.l0_deg == got.view.l0_deg[1, 2]
    # A velocity of its own shape broadcasts too.
    v = np.zeros((2, 1, 3))
    moving = observe_tai(t, model="iau", observer=sundisk.State("hgs", pos, v))
    assert moving.view.vr_m_s.shape == (2, 3)


def test_without_a_velocity_the_velocities_are_nan_never_invented():
    pos = (30.0, 2.0, 0.95 * AU_KM)
    still = sundisk.observe(ECLIPSE, model="iau", observer=sundisk.State("hgs", pos)).view
    moving = sundisk.observe(ECLIPSE, model="iau",
                             observer=sundisk.State("hgs", pos, (0, 0, 0))).view
    for v in ("vr_m_s", "vn_m_s", "vw_m_s"):
        assert np.isnan(getattr(still, v)) and np.isfinite(getattr(moving, v))
    assert np.isnan(still.itrs_x_m) and np.isnan(moving.itrs_x_m)  # off the Earth
    assert still.l0_deg == moving.l0_deg and still.dist_au == moving.dist_au
    with pytest.raises(ValueError, match="almanac model aberrates by the viewer's velocity"):
        sundisk.observe(ECLIPSE, model="almanac", observer=sundisk.State("hgs", pos))


@pytest.mark.parametrize("observer, kw, error, message", [
    ("sun", {}, ValueError, "observer: 'sun' is not a body name (one of mercury, venus"),
    ("ceres", {}, ValueError, "'ceres' is not a body name"),
    ("mars\0", {}, ValueError, "is not a body name"),
    (sundisk.Body.SUN, {}, ValueError, "observer: sun is no observer"),
    (sundisk.Body.NUTATIONS, {}, ValueError, "observer: nutations is no observer"),
    (sundisk.State("xyz", (1e8, 0, 0)), {}, ValueError, "State.frame: 'xyz' is not one of icrf"),
    (sundisk.State("hgs\0", (0, 0, 1e8)), {}, ValueError, "frame 'hgs\\x00' holds a NUL byte"),
    (sundisk.State(3, (0, 0, 1e8)), {}, ValueError, "State.frame: 3 is not a frame name"),
    (sundisk.State("hgs", (0, 0)), {}, ValueError, "State.position: shape (2,) does not end in 3"),
    (sundisk.State("hgs", [(0, 0, 1e8), (0, np.nan, 1e8)]), {}, ValueError,
     "State.position[1]: [0.0, nan, 100000000.0] is not finite"),
    (sundisk.State("hgs", (0, 0, 1e8), (1, np.inf, 0)), {}, ValueError,
     "State.velocity: [1.0, inf, 0.0] is not finite"),
    (sundisk.State("hgs", (0, 95, 1e8)), {}, ValueError, "latitude"),
    (sundisk.State("icrf", (1e5, 0, 0)), {}, ValueError,
     "the viewer is 100000 km from the Sun's centre, inside the Sun"),
    (sundisk.Site(0, 95, 0), {}, ValueError, "latitude 95 is outside -90 to 90 degrees"),
    ((0.0, 10.0, 0.0), {}, TypeError, "a plain tuple could be a site or a state"),
    (42, {}, TypeError, "observer: int is not a body name, a Site, a State or a header"),
    ("mars", {"lon": 10.0}, TypeError, "lon, lat and alt go without observer="),
    ("mars", {"table": "builtin"}, sundisk.EphemerisError, "builtin ephemeris holds"),
])
def test_observers_that_mean_nothing_are_refused(observer, kw, error, message):
    with pytest.raises(error, match=re.escape(message)):
        sundisk.observe(ECLIPSE, model="iau", observer=observer, **kw)


def test_the_earth_from_builtin_is_an_observer():
    with sundisk.Table("builtin") as t:
        got = sundisk.observe(ECLIPSE, table=t, observer="earth").view
        assert views_equal(got, sundisk.observe(ECLIPSE, table=t).earth)


# ---- Threads on one open file ------------------------------------------------


def test_threads_read_the_file_opened_not_what_its_path_holds_now(tmp_path, monkeypatch):
    # Extra threads used to open the table again by its path: after the
    # file was replaced they read another table, after it was removed they
    # failed.  They now read the file the Table opened.
    de200 = extra_table("de200.200")
    t = sundisk.parse_time(["2000.01.01"] * 3) + np.arange(3) * 3600
    t = np.repeat(t, 3000)
    path = tmp_path / "table.405"
    shutil.copyfile(sundisk.default_table_path(), path)
    monkeypatch.chdir(tmp_path)
    with sundisk.Table("table.405") as table:           # a relative path
        one = observe_tai(t, table=table)
        mars = observe_tai(t, table=table, observer="mars", model="iau")
        other = tmp_path / "other"
        other.mkdir()
        monkeypatch.chdir(other)                        # the path now names nothing
        many = observe_tai(t, table=table, threads=4)
        shutil.copyfile(de200, tmp_path / "new")
        os.replace(tmp_path / "new", path)              # another table at the path
        monkeypatch.chdir(tmp_path)
        again = observe_tai(t, table=table, threads=4)
        mars_many = observe_tai(t, table=table, observer="mars", model="iau", threads=3)
        os.remove(path)
        gone = observe_tai(t, table=table, threads=4)
    for got in (many, again, gone):
        assert views_equal(got.earth, one.earth) and views_equal(got.site, one.site)
    assert views_equal(mars_many.view, mars.view)
    # The path's new table does differ: the test would see a mixed read.
    with sundisk.Table(de200) as t200:
        assert not np.array_equal(observe_tai(t[:1], table=t200).earth.l0_deg,
                                  one.earth.l0_deg[:1])


def test_a_table_duplicate_is_another_handle_on_the_same_file():
    with sundisk.Table() as table:
        copy = table._table.duplicate()
        assert copy.path == table.path and copy.span == table.span and copy.series == 405
        table.close()
        assert not copy.closed
        s = sundisk._sundisk.state(copy, 3, 11, True, np.array([2451545.0]))
        assert np.allclose(s[0, :3], sundisk.Table().state("earth", "sun", 2451545.0, km=True)[:3])
        copy.close()
        with pytest.raises(ValueError, match="is closed"):
            copy.duplicate()


# ---- Texts with a NUL ----------------------------------------------------------

@pytest.mark.parametrize("call, message", [
    (lambda: sundisk.parse_time("2024-04-08\x00T18:17:00Z"),
     "text '2024-04-08\\x00T18:17:00Z' holds a NUL byte at offset 10"),
    (lambda: sundisk.parse_time(["2024-04-08T18:17:00Z", "2024-04-08\x00T18:17:00Z"]),
     "holds a NUL byte at offset 10"),
    (lambda: sundisk.to_epoch(b"2024-04-08\x00T18:17:00Z"), "holds a NUL byte at offset 10"),
    (lambda: sundisk.observe("2024-04-08\x00T18:17:00Z"), "holds a NUL byte at offset 10"),
    (lambda: sundisk.Table(sundisk.default_table_path() + "\x00junk"),
     "\\x00junk' holds a NUL byte at offset"),
    (lambda: sundisk.observe(ECLIPSE, table=sundisk.default_table_path() + "\x00junk"),
     "holds a NUL byte"),
    (lambda: sundisk.format_time(ECLIPSE, zone="UTC\x00junk"),
     "zone 'UTC\\x00junk' holds a NUL byte at offset 3"),
    (lambda: sundisk.observe(ECLIPSE, model="iau\x00x"),
     "model 'iau\\x00x' holds a NUL byte at offset 3"),
    # Long texts are shown cut, never inside a UTF-8 sequence.
    (lambda: sundisk.parse_time("é" * 200 + "\x00"), "holds a NUL byte at offset 400"),
])
def test_a_text_with_a_nul_is_refused_naming_it(call, message):
    # The library reads C strings: the NUL used to end the text, and what
    # followed was dropped (18:17 read as 00:00, another path opened).
    with pytest.raises(ValueError, match=re.escape(message)):
        call()


# ---- FITS headers ----------------------------------------------------------------

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
HEADERS = os.path.join(ROOT, "fuzz", "corpus", "header")


@pytest.mark.parametrize("name, card, chosen", [("eui", "DATE-AVG", "hci"),
                                                ("suvi", "DATE-OBS", "itrs")])
def test_a_header_names_the_same_observer_in_every_form(name, card, chosen):
    path = os.path.join(HEADERS, name)
    info = sundisk.read_header(path)
    assert (info.time_card, info.chosen) == (card, chosen)
    assert info.observer == info.sets[chosen]
    with open(path, "rb") as f:
        assert sundisk.read_header(f.read()) == info
    from astropy.io import fits
    with warnings_off():
        header = fits.Header.fromstring(open(path).read(), sep="\n")
    assert sundisk.read_header(header) == info
    # As a mapping: the cards one 80-character card holds.
    cards = {k: v for k, v in header.items() if k and k not in ("COMMENT", "HISTORY")
             and not (isinstance(v, str) and len(v) > 60)}
    assert sundisk.read_header(cards).observer == info.observer
    # observe takes the header as the observer, at its instant when no time is given.
    seen = sundisk.observe(None, observer=header, model="iau")
    assert seen.epoch_s == info.epoch_s
    assert views_equal(seen.view, sundisk.observe(info.epoch_s, time_format="tai", model="iau",
                                                  observer=info.observer).view)
    other = sundisk.read_header(path, observer_set="hgs")
    assert other.chosen == "hgs" and other.observer.frame == "hgs"


def test_a_mapping_without_observer_cards_is_the_earth_s_centre():
    info = sundisk.read_header({"DATE-OBS": "2024-04-08T18:17:00", "TIMESYS": "UTC"})
    assert info.observer == "earth" and info.chosen is None and info.sets == {}
    view = sundisk.observe(None, observer={"DATE-OBS": "2024-04-08T18:17:00"}).view
    assert views_equal(view, sundisk.observe("2024-04-08T18:17:00Z").earth)


@pytest.mark.parametrize("source, kw, message", [
    ({"TELESCOP": "x"}, {}, ""),
    ({"DATE-OBS": "2024-04-08", "DSUN_OBS": "far", "HGLN_OBS": 0.0, "HGLT_OBS": 0.0}, {}, ""),
    ({"DATE-OBS": "2024-04-08"}, {"observer_set": "hgs"}, ""),
    ({"DATE-OBS": "2024-04-08"}, {"observer_set": "xyz"}, "observer_set: 'xyz' is not one of"),
    ({"DATE-OBS": "2024-04-08", "LONGKEYWORD": 1}, {}, "does not fit 80 characters"),
    ({"DATE-OBS": "2024-04-08", "OBJ": [1]}, {}, "list [1] is no FITS value"),
    ({"DATE-OBS": "2024-04-08é"}, {}, "is not ASCII"),
])
def test_headers_that_name_nothing_are_refused(source, kw, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        sundisk.read_header(source, **kw)


class warnings_off:
    def __enter__(self):
        import warnings
        self._w = warnings.catch_warnings()
        self._w.__enter__()
        warnings.simplefilter("ignore")

    def __exit__(self, *exc):
        self._w.__exit__(*exc)
