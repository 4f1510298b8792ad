"""Times as each model reads them, the leap table's expiry, and IERS Earth
orientation: the module against the program's CSV, bit for bit, and
against astropy's reading of old UTC."""
import csv
import io
import os
import subprocess
import sys
import warnings

import numpy as np
import pytest

import sundisk

BINARY = os.environ.get("SUNDISK_BINARY", "sundisk")
FIELDS = [name for name, _, _ in sundisk._sundisk.view_fields()]
HERE = os.path.dirname(os.path.abspath(__file__))
FINALS = os.path.join(HERE, "..", "data", "eop", "finals2000A.excerpt")
C04 = os.path.join(HERE, "..", "data", "eop", "eopc04_14.excerpt")
ARCSEC = 1 / 3600


def program(*args, env=None):
    r = subprocess.run([BINARY, *args, "-o", "csv"], capture_output=True, text=True,
                       check=False, env=env)
    assert r.returncode == 0, r.stderr
    rows = list(csv.DictReader(io.StringIO(r.stdout)))
    assert [row["viewpoint"] for row in rows] == ["earth", "site"]
    return [{f: float(row[f]) for f in FIELDS if f in row} for row in rows]


def assert_views_equal(o, rows):
    for view, row in zip((o.earth, o.site), rows):
        for name, value in row.items():
            got = float(np.ravel(getattr(view, name))[0])
            # Bit for bit: the program writes round-trip digits.
            assert got == value, (name, got, value)


# (the program's text, the same instant as datetime64 or None where numpy
# has no way to name it, the table: the default one starts in 1959)
INSTANTS = [
    ("1955-06-15T12:00:00Z", "1955-06-15T12:00:00", "builtin"),
    ("1961-01-01T00:00:00Z", "1961-01-01T00:00:00", None),
    ("1967-12-31T10:46:42.995Z", "1967-12-31T10:46:42.995", None),
    ("1971-12-31T23:59:59Z", "1971-12-31T23:59:59", None),
    ("1972-01-01T00:00:00Z", "1972-01-01T00:00:00", None),
    ("2016-12-31T23:59:60.5Z", None, None),
    ("2024-04-08T18:17:05.25Z", "2024-04-08T18:17:05.250", "builtin"),
]


@pytest.mark.parametrize("model", ["classic", "iau", "almanac"])
@pytest.mark.parametrize("text, d64, table", INSTANTS, ids=[t for t, _, _ in INSTANTS])
def test_each_model_reads_a_date_as_the_program_does(model, text, d64, table):
    rows = program(text, "-model", model, *(["-f", table] if table else []))
    assert_views_equal(sundisk.observe(text, model=model, table=table), rows)
    if d64 is not None:
        assert_views_equal(sundisk.observe(np.datetime64(d64), model=model, table=table), rows)
        # In an array too, and through datetime.
        o = sundisk.observe(np.array([d64, d64], dtype="M8[ms]"), model=model, table=table)
        assert np.array_equal(o.earth.l0_deg, [rows[0]["l0_deg"]] * 2)
        dt = np.datetime64(d64, "us").astype(object)
        assert sundisk.to_epoch(dt, model=model) == sundisk.to_epoch(text, model=model)


def tai_epoch(text):
    # The same clock fields read on the TAI scale.
    return sundisk.to_epoch(text[:-1].replace("-", ".").replace("T", "_") + "_TAI")


# (the text, TAI - UTC (or TAI - UT1) of the precise models, s, within)
def eradat(y, m, d, fd):
    erfa = pytest.importorskip("erfa")
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # ERFA doubts UTC before 1972
        return float(erfa.dat(y, m, d, fd))


def espenak_meeus_1941_1961(year):
    t = year - 1950
    return 29.07 + 0.407 * t - t * t / 233 + t ** 3 / 2547


READINGS = [
    # Before 1960 UT is UT1: TAI - UT1 = Delta T - 32.184 s.
    ("1955-03-01T00:00:00Z", espenak_meeus_1941_1961(1955 + 59 / 365) - 32.184, 2e-3, 0.0),
    ("1961-01-01T00:00:00Z", lambda: eradat(1961, 1, 1, 0.0), 1e-6, 1.0),
    ("1967-12-31T10:46:42.995Z", lambda: eradat(1967, 12, 31, (10 * 3600 + 46 * 60 + 42.995)
                                                / 86400), 1e-6, 5.0),
    ("1971-12-31T23:59:59Z", lambda: eradat(1971, 12, 31, 86399 / 86400), 1e-6, 9.0),
    ("1972-01-01T00:00:00Z", lambda: 10.0, 0.0, 10.0),
    ("2024-04-08T18:17:05Z", lambda: 37.0, 0.0, 37.0),
]


@pytest.mark.parametrize("text, precise, within, classic", READINGS,
                         ids=[r[0] for r in READINGS])
def test_the_precise_reading_is_erfa_s_utc_and_ut1_before_1960(text, precise, within, classic):
    want = precise() if callable(precise) else precise
    for model in ("iau", "almanac"):
        got = sundisk.to_epoch(text, model=model) - tai_epoch(text)
        assert abs(got - want) <= within + 1e-9, (model, got, want)
    # The classic reading: whole seconds from 1960, UT as TAI before.
    assert sundisk.to_epoch(text) - tai_epoch(text) == pytest.approx(classic, abs=1e-6)
    assert sundisk.to_epoch(text, model="classic") == sundisk.to_epoch(text)


# Numbers on a scale without UTC's steps name one instant in every model.
SCALED = [
    (2439855.5, dict(time_format="jd", scale="tai")),
    (2439855.5, dict(time_format="jd", scale="tt")),
    (39855.25, dict(time_format="mjd", scale="tdb")),
    (-284130790.8, dict(time_format="tai")),
]


@pytest.mark.parametrize("value, how", SCALED)
def test_explicit_scales_are_the_same_in_every_model(value, how):
    epochs = {m: sundisk.to_epoch(value, model=m, **how) for m in sundisk.MODELS}
    assert len(set(epochs.values())) == 1, epochs
    views = {m: sundisk.observe(value, model=m, **how).epoch_s for m in sundisk.MODELS}
    assert set(views.values()) == set(epochs.values())


def test_utc_numbers_follow_the_model():
    # A POSIX time and a UTC Julian date of 1967 move with the reading as
    # the text does.
    text = "1967-12-31T10:46:42.995Z"
    unix = (np.datetime64("1967-12-31T10:46:42.995") - np.datetime64("1970-01-01")) \
        / np.timedelta64(1, "s")
    for model in sundisk.MODELS:
        want = sundisk.to_epoch(text, model=model)
        assert sundisk.to_epoch(unix, time_format="unix", model=model) == pytest.approx(want,
                                                                                       abs=1e-6)
    iau, classic = (sundisk.to_epoch(2439855.5, time_format="jd", scale="utc", model=m)
                    for m in ("iau", "classic"))
    assert abs(iau - classic - 1.2027) < 1e-3


@pytest.mark.parametrize("text", ["1955-06-15T12:00:00.125Z", "1961-01-01T00:00:00.000Z",
                                  "1967-12-31T10:46:42.995Z", "2024-04-08T18:17:05.250Z"])
def test_the_model_writes_back_what_it_read(text):
    for model in sundisk.MODELS:
        t = sundisk.to_epoch(text, model=model)
        written = sundisk.format_time(t, time_format="tai", model=model)
        assert written == text[:10].replace("-", ".") + "_" + text[11:-1] + "_UTC", model
        d64 = sundisk.to_datetime64(t, time_format="tai", model=model)
        # Within a double's resolution of an epoch time in 1967.
        gap = (d64 - np.datetime64(text[:-1], "ns")) / np.timedelta64(1, "ns")
        assert abs(gap) <= 10, (model, gap)
    # The classic model writes the precise reading's instant as its own UTC.
    t = sundisk.to_epoch("1967-12-31T10:46:42.995Z", model="iau")
    assert sundisk.format_time(t, time_format="tai") == "1967.12.31_10:46:44.199_UTC"


def test_a_precise_text_has_zero_to_nine_decimals():
    t = sundisk.to_epoch("1967-12-31T10:46:42.995Z", model="iau")
    assert sundisk.format_time(t, precision=0, time_format="tai", model="iau") \
        == "1967.12.31_10:46:43_UTC"
    for precision in (-1, 10):
        with pytest.raises(ValueError, match="0 to 9 decimals"):
            sundisk.format_time(t, precision=precision, time_format="tai", model="iau")


def test_points_read_times_as_their_model():
    text = "1967-12-31T10:46:42.995Z"
    for model in sundisk.MODELS:
        o = sundisk.observe(text, model=model)
        v = sundisk.viewer_numbers(text, model=model)
        assert v[0] == o.epoch_s, model
        assert abs(v[7] - o.earth.l0_deg) < 1e-9, model
        # The points of the text are those of the epoch the model reads.
        t = sundisk.to_epoch(text, model=model)
        p = sundisk.convert_points(text, 10.0, 20.0, model=model)
        assert p == sundisk.convert_points(t, 10.0, 20.0, model=model, time_format="tai")
        r = sundisk.rotate_points(text, 10.0, 20.0, to_times=text, model=model)
        assert r == sundisk.rotate_points(t, 10.0, 20.0, by_s=0.0, model=model,
                                          time_format="tai")
    # And the readings differ by the 1.2 s: 2e-4 deg of Carrington longitude.
    p = [sundisk.convert_points(text, 10.0, 20.0, model=m).hgc_lon_deg for m in ("classic", "iau")]
    q = sundisk.convert_points(sundisk.to_epoch(text), 10.0, 20.0, model="iau",
                               time_format="tai").hgc_lon_deg
    assert abs(q - p[1]) > 1e-4


def test_l0_of_1967_agrees_with_sunpy_s_utc():
    sun = pytest.importorskip("sunpy.coordinates.sun")
    from astropy.time import Time
    from astropy.utils import iers
    iers.conf.auto_download = False
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # ERFA doubts UTC before 1972
        t = Time("1967-12-31T10:46:42.995", scale="utc")
        l0 = sun.L0(t).deg
    ours = sundisk.observe(np.datetime64("1967-12-31T10:46:42.995"), model="iau").earth.l0_deg
    assert abs(ours - l0) < 0.02 * ARCSEC
    # The same instant through astropy's own TAI: no reading involved.
    assert sundisk.to_epoch(t) == pytest.approx(sundisk.to_epoch("1967-12-31T10:46:42.995Z",
                                                                 model="iau"), abs=1e-6)
    # The classic reading, 1.2 s off, stands some 0.65" away.
    classic_t = sundisk.to_epoch("1967-12-31T10:46:42.995Z")
    off = sundisk.observe(classic_t, model="iau", time_format="tai").earth.l0_deg
    assert abs(off - l0) > 0.3 * ARCSEC


# ---- The leap table's expiry --------------------------------------------------------

EXPIRED = "2027-06-30T00:00Z"


def expiry_warnings(f):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        f()
    return [w for w in caught if issubclass(w.category, sundisk.LeapTableExpiredWarning)]


CALLS = [
    ("observe", lambda t, **k: sundisk.observe(t, model="iau", **k)),
    ("observe many", lambda t, **k: sundisk.observe([t, t, "2024-01-01T00:00Z"], **k)),
    ("observer", lambda t, **k: sundisk.observe(t, observer="mars", **k)),
    ("convert_points", lambda t, **k: sundisk.convert_points(t, 100.0, 200.0, **k)),
    ("rotate_points", lambda t, **k: sundisk.rotate_points(t, 100.0, 200.0, by_s=3600.0, **k)),
]


@pytest.mark.parametrize("name, call", CALLS, ids=[c[0] for c in CALLS])
def test_past_the_expiry_a_call_warns_once_or_refuses(name, call):
    if sundisk.leap_table().expiry > np.datetime64("2027-06-30"):
        pytest.skip("the leap table in use expires after 2027-06-30")
    caught = expiry_warnings(lambda: call(EXPIRED))
    assert len(caught) == 1
    text = str(caught[0].message)
    source, expiry = sundisk.leap_table()
    assert text == (f"the leap-second table ({source}) expires on {expiry}; instants after it "
                    f"are computed as if no second were inserted (update tzdata, or name a "
                    f"newer IERS leap-seconds.list in SUNDISK_LEAPS)")
    assert caught[0].filename == __file__  # the caller's line, not the module's
    with pytest.raises(sundisk.LeapTableExpiredError, match="expires on"):
        call(EXPIRED, strict=True)
    assert issubclass(sundisk.LeapTableExpiredError, ValueError)
    # Before the expiry: no warning, strict or not.
    assert expiry_warnings(lambda: call("2024-04-08T18:17Z")) == []
    call("2024-04-08T18:17Z", strict=True)


def test_the_warning_leaves_the_numbers_as_the_program_has_them():
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", sundisk.LeapTableExpiredWarning)
        assert_views_equal(sundisk.observe(EXPIRED, model="iau"),
                           program(EXPIRED, "-model", "iau"))


# An IERS list with a step on 2027-01-01 (TAI - UTC 38 s), expiring on
# 2027-12-28, its hash right.
NEWER_LIST = "".join([
    "#\tLeap seconds (test copy)\n#\n#$\t3976387200\n#@\t4038940800\n",
    "#NTP Time      DTAI    Day Month Year\n",
    *(f"{ntp}\t{dtai}\n" for ntp, dtai in [
        (2272060800, 10), (2287785600, 11), (2303683200, 12), (2335219200, 13),
        (2366755200, 14), (2398291200, 15), (2429913600, 16), (2461449600, 17),
        (2492985600, 18), (2524521600, 19), (2571782400, 20), (2603318400, 21),
        (2634854400, 22), (2698012800, 23), (2776982400, 24), (2840140800, 25),
        (2871676800, 26), (2918937600, 27), (2950473600, 28), (2982009600, 29),
        (3029443200, 30), (3076704000, 31), (3124137600, 32), (3345062400, 33),
        (3439756800, 34), (3550089600, 35), (3644697600, 36), (3692217600, 37),
        (4007750400, 38)]),
    "#h\t78b9b483 0e104be0 d1082475 caf15bd6 af5e8074\n"])

CHILD = """
import warnings, sundisk
warnings.simplefilter("error", sundisk.LeapTableExpiredWarning)
source, expiry = sundisk.leap_table()
o = sundisk.observe("2027-06-30T00:00Z", model="iau", strict=True)
print(source, expiry, sundisk.to_epoch("2027-06-30T00:00Z") - sundisk.to_epoch("2024-01-01T00:00Z"))
"""


@pytest.mark.parametrize("name, text, warned", [
    ("newer", NEWER_LIST, False),
    ("altered", NEWER_LIST.replace("\t38\n", "\t39\n"), True),
])
def test_a_newer_leap_list_moves_the_expiry(tmp_path, name, text, warned):
    path = tmp_path / "leap-seconds.list"
    path.write_text(text)
    env = dict(os.environ, SUNDISK_LEAPS=str(path))
    # A fresh process: the list is read once.
    r = subprocess.run([sys.executable, "-c", CHILD], capture_output=True, text=True, env=env)
    if warned:
        assert r.returncode != 0 and "LeapTableExpiredError" in r.stderr, r.stderr
        return
    assert r.returncode == 0, r.stderr
    source, expiry, seconds = r.stdout.split()
    assert (source, expiry) == (str(path), "2027-12-28")
    # The 2027 step counts: one second more than days alone.
    days = (np.datetime64("2027-06-30") - np.datetime64("2024-01-01")) / np.timedelta64(1, "D")
    assert float(seconds) == days * 86400 + 1


def test_the_leap_table_names_its_source_and_expiry():
    source, expiry = sundisk.leap_table()
    info = sundisk._sundisk.leap_table()
    assert source == info["source"] and source
    assert expiry == np.datetime64(info["expiry"]) and expiry.dtype == np.dtype("M8[D]")
    # The expiry's epoch is its 00:00 UTC.
    assert sundisk.to_epoch(expiry) == info["expiry_t"]


# ---- Earth orientation --------------------------------------------------------------

# Instants inside the excerpts: finals2000A 2016-02-01 .. 2016-03-11, C04
# 1963-12-26 .. 1964-01-06 (UTC then with its rates).
EOP_INSTANTS = ["2016-02-03T00:00:00Z", "2016-02-17T06:30:15.5Z", "2016-03-09T23:59:59Z"]
EOP_CASES = [(FINALS, t) for t in EOP_INSTANTS] + [
    (C04, t) for t in ["1963-12-27T00:00:00Z", "1963-12-31T23:59:59.9Z", "1964-01-03T06:30:15.5Z"]]
SITE_ARGS = ["-lon", "104.1", "-lat", "-25.3", "-alt", "1500"]
SITE = dict(lon=104.1, lat=-25.3, alt=1500.0)


@pytest.mark.parametrize("model", ["iau", "almanac"])
@pytest.mark.parametrize("path, text", EOP_CASES,
                         ids=[f"{os.path.basename(p)[:6]} {t}" for p, t in EOP_CASES])
def test_the_site_with_eop_equals_the_program(path, model, text):
    rows = program(text, "-model", model, "-eop", path, *SITE_ARGS)
    assert_views_equal(sundisk.observe(text, model=model, eop=path, **SITE), rows)
    with sundisk.EOP(path) as eop:
        assert_views_equal(sundisk.observe(text, model=model, eop=eop, **SITE), rows)
    # The Earth orientation reaches the site (its Earth-fixed place stays),
    # not the Earth's centre.
    plain = sundisk.observe(text, model=model, **SITE)
    assert plain.site.vr_m_s != rows[1]["vr_m_s"] and plain.site.l0_deg != rows[1]["l0_deg"]
    assert plain.site.itrs_x_m == rows[1]["itrs_x_m"]
    assert plain.earth.l0_deg == rows[0]["l0_deg"]


def test_sundisk_eop_means_to_the_module_what_it_means_to_the_program(monkeypatch):
    text = EOP_INSTANTS[1]
    env = dict(os.environ, SUNDISK_EOP=FINALS)
    rows = program(text, "-model", "iau", *SITE_ARGS, env=env)
    monkeypatch.setenv("SUNDISK_EOP", FINALS)
    assert_views_equal(sundisk.observe(text, model="iau", **SITE), rows)
    # An EOP given names the file, whatever the environment says.
    monkeypatch.setenv("SUNDISK_EOP", C04)
    assert_views_equal(sundisk.observe(text, model="iau", eop=FINALS, **SITE), rows)
    monkeypatch.setenv("SUNDISK_EOP", "")
    assert_views_equal(sundisk.observe(text, model="iau", **SITE),
                       program(text, "-model", "iau", *SITE_ARGS))


def test_the_classic_model_ignores_eop(monkeypatch):
    text = EOP_INSTANTS[0]
    rows = program(text, "-eop", "/nonexistent/finals", *SITE_ARGS)
    monkeypatch.setenv("SUNDISK_EOP", "/nonexistent/finals")
    assert_views_equal(sundisk.observe(text, eop="/nonexistent/finals", **SITE), rows)
    assert_views_equal(sundisk.observe(text, **SITE), rows)


def test_the_eop_file_s_values_and_failures():
    with sundisk.EOP(FINALS) as eop:
        # 2016-02-01 0h UTC: the row's Bulletin B UT1 - UTC and pole.
        ut1, xp, yp = eop.at("2016-02-01T00:00Z")
        assert (ut1, xp, yp) == pytest.approx((0.0262719, -0.003291, 0.299534), abs=1e-12)
        a = eop.at(np.array(EOP_INSTANTS))
        assert all(v.shape == (3,) for v in a)
        with pytest.raises(sundisk.EphemerisError, match="outside"):
            eop.at("2024-01-01T00:00Z")
        with pytest.raises(sundisk.EphemerisError, match="outside"):
            sundisk.observe("2024-01-01T00:00Z", model="iau", eop=eop)
    assert eop.closed
    with pytest.raises(ValueError, match="closed"):
        sundisk.observe(EOP_INSTANTS[0], model="iau", eop=eop)
    with pytest.raises(OSError, match="nonexistent"):
        sundisk.observe(EOP_INSTANTS[0], model="iau", eop="/nonexistent/finals")
    with pytest.raises(OSError):
        sundisk.EOP(__file__)  # no rows
    with pytest.raises(TypeError, match="eop"):
        sundisk.observe(EOP_INSTANTS[0], model="iau", eop=42)


def test_threads_share_one_eop_file():
    # 6000 instants a few minutes apart inside the finals excerpt: three
    # threads on one open file give one thread's numbers.
    t = sundisk.to_epoch("2016-02-02T00:00Z") + 400.0 * np.arange(6000)
    with sundisk.EOP(FINALS) as eop:
        one = sundisk.observe(t, time_format="tai", model="iau", eop=eop, **SITE)
        three = sundisk.observe(t, time_format="tai", model="iau", eop=eop, threads=3, **SITE)
    plain = sundisk.observe(t, time_format="tai", model="iau", **SITE)
    for name in FIELDS:
        assert np.array_equal(getattr(one.site, name), getattr(three.site, name)), name
    assert not np.array_equal(one.site.vr_m_s, plain.site.vr_m_s)
