"""The Python module: instants in every form, broadcasting, tables, errors,
threads and the default table."""
import datetime as dt
import os
import re
import subprocess
import sys
import threading

import numpy as np
import pytest

import sundisk

TABLE_DIR = os.environ.get("SUNDISK_TABLE_DIR", "")
SPAN = (2436912.5, 2473488.5)  # the default DE405 table: 1959.12.10 to 2060.01.30
ECLIPSE = "2024.04.08_18:17:05.25_UT"


def epoch(text):
    return sundisk.parse_time(text)


def same(a, b):
    """Whether two observations hold the same numbers, bit for bit."""
    return all(np.array_equal(x, y) for x, y in zip((a.epoch_s, *a.earth, *a.site),
                                                   (b.epoch_s, *b.earth, *b.site)))


def missing(what):
    """A test without what it needs fails, unless SUNDISK_ALLOW_MISSING
    says that a partial set-up is meant."""
    if os.environ.get("SUNDISK_ALLOW_MISSING"):
        pytest.skip(f"{what} (SUNDISK_ALLOW_MISSING is set)")
    pytest.fail(f"{what}; set SUNDISK_ALLOW_MISSING=1 to skip instead")


def extra_table(name):
    path = os.path.join(TABLE_DIR, name)
    if not os.path.isfile(path):
        missing(f"{path} was not made")
    return path


def test_the_module_under_test_is_the_one_built_or_installed():
    where = os.environ.get("SUNDISK_MODULE_DIR")
    if not where:
        missing("SUNDISK_MODULE_DIR not set")
    assert os.path.realpath(os.path.dirname(sundisk.__file__)) == os.path.realpath(where)
    assert os.path.realpath(os.path.dirname(sundisk._sundisk.__file__)) == os.path.realpath(where)


def test_the_default_table_is_found_beside_the_package(monkeypatch):
    expected = os.environ.get("SUNDISK_EXPECTED_TABLE")
    if not expected:
        missing("SUNDISK_EXPECTED_TABLE not set")
    monkeypatch.delenv("SUNDISK_TABLE", raising=False)
    assert os.path.realpath(sundisk.default_table_path()) == os.path.realpath(expected)
    with sundisk.Table() as t:
        assert (t.span, t.series) == (SPAN, 405)


def test_sundisk_table_names_the_default(monkeypatch):
    de200 = extra_table("de200.200")
    monkeypatch.setenv("SUNDISK_TABLE", de200)
    assert sundisk.default_table_path() == de200
    with sundisk.Table() as t:
        assert t.series == 200
    with sundisk.Table(de200) as t:
        expected = sundisk.observe(ECLIPSE, table=t)
    assert sundisk.observe(ECLIPSE) == expected
    monkeypatch.setenv("SUNDISK_TABLE", "")
    assert sundisk.default_table_path() != de200


# ---- Instants -------------------------------------------------------------------

UTC = dt.timezone.utc
PDT = dt.timezone(dt.timedelta(hours=-7))
IST = dt.timezone(dt.timedelta(hours=5, minutes=30))


def astropy_time(value, **kw):
    try:
        from astropy import time
    except ImportError:
        missing("astropy is not installed")
    from astropy.utils import iers
    # Offline: the leap seconds astropy ships, no downloads.
    iers.conf.auto_download = False
    return time.Time(value, **kw)


# (the instant in some form, the same instant as the library reads it, note)
FORMS = [
    (np.datetime64("2024-04-08T18:17:05.250"), ECLIPSE, "datetime64[ms]"),
    (np.datetime64("2024-04-08T18:17:05.250000000"), ECLIPSE, "datetime64[ns]"),
    (np.datetime64("2024-04-08T18:17:05", "s"), "2024.04.08_18:17:05", "datetime64[s]"),
    (np.datetime64("2024-04-08T18:17", "m"), "2024.04.08_18:17", "datetime64[m]"),
    (np.datetime64("2024-04-08T18", "h"), "2024.04.08_18:00", "datetime64[h]"),
    (np.datetime64("2024-04-08"), "2024.04.08_00:00", "datetime64[D]"),
    (np.datetime64("2024-04"), "2024.04.01_00:00", "datetime64[M]"),
    (np.datetime64("2024-04-08T18:17:05.25", "10ms"), ECLIPSE, "datetime64[10ms]"),
    (np.datetime64("1961-02-03T04:05:06"), "1961.02.03_04:05:06", "UTC of 1961"),
    (np.datetime64("1950-01-01T00:00"), "1950.01.01_00:00", "before UTC's steps"),
    (dt.datetime(2024, 4, 8, 18, 17, 5, 250000), ECLIPSE, "naive datetime"),
    (dt.datetime(2024, 4, 8, 18, 17, 5, 250000, tzinfo=UTC), ECLIPSE, "datetime in UTC"),
    (dt.datetime(2024, 4, 8, 11, 17, 5, 250000, tzinfo=PDT), ECLIPSE, "datetime in PDT"),
    (dt.datetime(2024, 4, 8, 23, 47, 5, 250000, tzinfo=IST), ECLIPSE, "datetime at +05:30"),
    (dt.date(2024, 4, 8), "2024.04.08_00:00", "date"),
    ("2024.04.08_11:17:05.25_PDT", ECLIPSE, "field notation with a zone"),
    ("2024.apr.8_18:17:05.25", ECLIPSE, "month name"),
    ("2024.IV.08_18:17:05.25", ECLIPSE, "Roman month"),
    ("2010.01.01.5", "2010.01.01_12:00", "compact notation"),
    ("JD_2451545.0", "2000.01.01_12:00_TT", "JD notation (TT)"),
    ("MJD_51544.5_UTC", "2000.01.01_12:00", "MJD notation on UTC"),
    ("2024-04-08T18:17:05.25Z", ECLIPSE, "ISO 8601 in UTC"),
    ("2024-04-08T11:17:05.25-07:00", ECLIPSE, "ISO 8601 with an offset"),
    ("2024-04-08", "2024.04.08_00:00", "ISO 8601 date"),
]


@pytest.mark.parametrize("form, text, note", FORMS, ids=[f[2] for f in FORMS])
def test_every_form_names_the_instant_the_library_reads(form, text, note):
    expected = epoch(text)
    got = sundisk.to_epoch(form)
    assert isinstance(got, float)
    assert got == expected
    # The same instant inside arrays and lists, and through observe.
    assert sundisk.to_epoch([form, form]).tolist() == [expected, expected]
    assert sundisk.observe(form, table="builtin").epoch_s == expected


# (a number, what it counts, its scale, the same instant as a text, seconds
# the two may differ by: a double Julian date near 2024 carries 40 us)
NUMBERS = [
    (1712600225.0, "unix", None, "2024-04-08T18:17:05Z", 0),
    (1712600225, "unix", None, "2024-04-08T18:17:05Z", 0),
    (np.int64(1712600225), "unix", None, "2024-04-08T18:17:05Z", 0),
    (1712600225.25, "unix", None, "2024-04-08T18:17:05.25Z", 0),
    (1483228799.5, "unix", None, "2016-12-31T23:59:59.5Z", 0),
    (1483228800.0, "unix", None, "2017-01-01T00:00:00Z", 0),
    (63072000.0, "unix", None, "1972-01-01T00:00:00Z", 0),
    (-31536000.0, "unix", None, "1969-01-01T00:00:00Z", 0),
    (1491675457.0, "tai", None, "2024.04.08_18:17", 0),
    (np.float32(1.5e8), "tai", None, "1977.01.1737_02:40_TAI", 0),
    (2451545.0, "jd", "tt", "JD_2451545.0", 0),
    (2451545.0, "jd", "tai", "2000-01-01T12:00:00_TAI", 0),
    (2451545.0, "jd", "gps", "2000-01-01T12:00:00_GPS", 0),
    (2460408.5, "jd", "utc", "2024-04-08T00:00Z", 0),
    (2460409.262, "jd", "utc", "JD_2460409.262_UTC", 4e-5),
    (60408.5, "mjd", "utc", "2024-04-08T12:00Z", 0),
    (51544.5, "mjd", "tt", "MJD_51544.5", 0),
    (41317.0, "mjd", "utc", "1972-01-01T00:00Z", 0),
    # ERFA's quasi Julian date: the day of a leap second counts 86401 s.
    (2457753.5 + 86400.5 / 86401, "jd", "utc", "2016-12-31T23:59:60.5Z", 4e-5),
    (57753.0 + 43200 / 86401, "mjd", "utc", "2016-12-31T12:00Z", 1e-6),
]


@pytest.mark.parametrize("number, time_format, scale, text, tolerance", NUMBERS)
def test_numbers_name_the_instant_their_format_says(number, time_format, scale, text, tolerance):
    expected = sundisk.parse_time(text)
    got = sundisk.to_epoch(number, time_format=time_format, scale=scale)
    assert isinstance(got, float)
    assert abs(got - expected) <= tolerance
    many = sundisk.to_epoch(np.array([[number], [number]]), time_format=time_format, scale=scale)
    assert many.shape == (2, 1) and np.all(many == got)
    assert sundisk.to_epoch([number, text], time_format=time_format, scale=scale).tolist() == [
        got, expected]


@pytest.mark.parametrize("jd", [2451545.0, 2460409.25, 2440000.5, 2470000.75])
def test_tdb_julian_dates_are_tt_less_erfa_s_periodic_terms(jd):
    try:
        import erfa
    except ImportError:
        missing("pyerfa is not installed")
    # Geocentric TDB - TT (1.7 ms at most), taken at the TDB date: its rate
    # is 1e-10, far below the tolerance.
    dtdb = erfa.dtdb(jd, 0.0, 0.0, 0.0, 0.0, 0.0)
    expected = (jd - 2443144.5) * 86400.0 - 32.184 - dtdb
    assert abs(sundisk.to_epoch(jd, time_format="jd", scale="tdb") - expected) < 1e-6
    mjd = sundisk.to_epoch(jd - 2400000.5, time_format="mjd", scale="tdb")
    assert abs(mjd - expected) < 1e-6


def test_a_posix_time_observes_what_its_text_observes_bit_for_bit():
    by_number = sundisk.observe(1712600225.0, time_format="unix")
    assert same(by_number, sundisk.observe("2024-04-08T18:17:05Z"))
    assert same(sundisk.observe([1712600225.0, 1712600285.5], time_format="unix", model="iau"),
                sundisk.observe(["2024-04-08T18:17:05Z", "2024-04-08T18:18:05.5Z"], model="iau"))


@pytest.mark.parametrize("call, message", [
    (lambda: sundisk.observe(1712600225.0), "the number 1712600225.0 given as an instant"),
    (lambda: sundisk.to_epoch(np.arange(3.0)), "a number (float64) given as an instant"),
    (lambda: sundisk.to_epoch([ECLIPSE, 1.5e9]), "the number 1500000000.0 given as an instant"),
    (lambda: sundisk.to_epoch([1, 2]), "a number given as an instant"),
    (lambda: sundisk.format_time(1.5e9), "given as an instant"),
    (lambda: sundisk.to_datetime64(1.5e9), "given as an instant"),
    (lambda: sundisk.to_epoch(1.5e9, time_format="posix"), "time_format: 'posix' is not one of"),
    (lambda: sundisk.to_epoch(2451545.0, time_format="jd"), "time_format='jd' needs scale="),
    (lambda: sundisk.to_epoch(51544.0, time_format="mjd"), "time_format='mjd' needs scale="),
    (lambda: sundisk.to_epoch(1.5e9, time_format="unix", scale="tai"), "scale= goes with"),
    (lambda: sundisk.to_epoch(ECLIPSE, scale="tt"), "scale= goes with"),
    (lambda: sundisk.to_epoch(2451545.0, time_format="jd", scale="ut1"),
     "scale: 'ut1' is not one of utc, tai, tt, tdb, gps"),
    (lambda: sundisk.to_epoch(float("nan"), time_format="unix"), "not finite"),
    (lambda: sundisk.to_epoch(float("inf"), time_format="jd", scale="utc"), "not finite"),
])
def test_numbers_without_a_format_are_refused(call, message):
    with pytest.raises(ValueError, match=re.escape(message)) as e:
        call()
    if "given as an instant" in message:
        # The message names every choice.
        for choice in ("'unix'", "'jd'", "'mjd'", "'tai'", "scale="):
            assert choice in str(e.value)


@pytest.mark.filterwarnings("ignore:leap-second file is expired")
@pytest.mark.parametrize("scale", ["utc", "tai", "tt", "tcg"])
def test_astropy_times_are_read_through_their_tai(scale):
    t = astropy_time(["2024-04-08T18:17:05.25", "1999-12-31T23:59:59.5", "1972-06-30T23:59:60.5"],
                     scale="utc")
    given = getattr(t, scale)
    expected = sundisk.parse_time(["2024.04.08_18:17:05.25", "1999.12.31_23:59:59.5",
                                   "1972.06.30_23:59:60.5"])
    # Two-part Julian dates carry the instant to well under a microsecond.
    np.testing.assert_allclose(sundisk.to_epoch(given), expected, rtol=0, atol=1e-6)
    assert isinstance(sundisk.to_epoch(given[0]), float)
    assert sundisk.observe(given).earth.l0_deg.shape == (3,)


def test_astropy_is_not_imported_to_read_other_instants():
    code = ("import sys, numpy, sundisk; sundisk.observe(numpy.datetime64('2024-04-08')); "
            "sundisk.observe([1.5e9, '2024.04.08'], time_format='unix'); "
            "assert 'astropy' not in sys.modules")
    subprocess.run([sys.executable, "-c", code], check=True, env=os.environ.copy())


def test_datetime64_agrees_with_the_library_on_every_day_across_the_leap_steps():
    # Every day of 1958 to 2019 at three times of day: an error in a day's
    # leap offset is a whole second.
    days = np.arange(np.datetime64("1958-01-01"), np.datetime64("2020-01-01"))
    for clock, seconds in (("00:00:00", 0), ("12:34:56.789012", 45296789012),
                           ("23:59:59.999999", 86399999999)):
        instants = days.astype("M8[us]") + np.timedelta64(seconds, "us")
        texts = [f"{d.item():%Y.%m.%d}_{clock}" for d in days]
        expected = sundisk.parse_time(texts)
        got = sundisk.to_epoch(instants)
        # The library sums a text's seconds within its month first: a unit
        # in the last place apart, or a nanosecond's fraction near the epoch.
        assert np.all(np.abs(got - expected) <= np.spacing(np.abs(expected)) + 1e-9), clock
        if seconds == 0:
            assert np.array_equal(got, expected)


def test_datetime64_before_the_calendar_reform_is_proleptic_gregorian():
    # The library's field notation is Julian before 1582.10.15, numpy's
    # calendar Gregorian throughout; a Julian date means the same to both.
    for iso in ("0001-01-01", "1500-03-01", "1582-10-15", "1700-02-28T06:00"):
        d = np.datetime64(iso, "s")
        jd = 2440587.5 + (d - np.datetime64("1970-01-01", "s")).astype(np.int64) / 86400
        assert sundisk.to_epoch(d) == epoch(f"JD_{jd!r}_UTC"), iso
    assert sundisk.to_epoch(np.datetime64("1582-10-14")) == epoch("1582.10.04_00:00")
    assert sundisk.to_epoch(np.datetime64("1582-10-15")) == epoch("1582.10.15_00:00")


def test_mixed_sequences_are_read_element_by_element():
    items = [ECLIPSE, np.datetime64("2024-04-08T18:17:05.25"),
             dt.datetime(2024, 4, 8, 18, 17, 5, 250000), epoch(ECLIPSE)]
    assert sundisk.to_epoch(items, time_format="tai").tolist() == [epoch(ECLIPSE)] * 4
    assert sundisk.to_epoch(np.array(items, dtype=object).reshape(2, 2),
                            time_format="tai").shape == (2, 2)


@pytest.mark.parametrize("bad, error, message", [
    ("not a date", ValueError, "cannot read 'not a date' as a date"),
    (["2024.04.08", "2024.04.08_xx"], ValueError, "2024.04.08_xx"),
    (np.datetime64("NaT"), ValueError, "NaT is not an instant"),
    (np.array(["2024-04-08", "NaT"], dtype="M8[s]"), ValueError, "NaT is not an instant"),
    (np.datetime64(-10**12, "D"), ValueError, "lies beyond the calendar's years"),
    (True, TypeError, "bool"),
    (None, TypeError, "NoneType"),
    ([ECLIPSE, None], TypeError, "NoneType"),
    (1 + 2j, TypeError, "complex"),
    ([[ECLIPSE], ECLIPSE], TypeError, "list"),
    (np.array([[1, 2], [3, 4]], dtype="m8[s]"), TypeError, "timedelta64"),
])
def test_what_is_no_instant_is_refused(bad, error, message):
    with pytest.raises(error, match=re.escape(message)):
        sundisk.to_epoch(bad)


def test_a_bad_text_fails_with_the_library_reason():
    with pytest.raises(ValueError) as e:
        sundisk.observe(["2024.04.08", "Apr 8 2024"])
    assert str(e.value) == "cannot read 'Apr 8 2024' as a date"


# ---- Times out --------------------------------------------------------------------


@pytest.mark.parametrize("text, zone, precision, expected", [
    (ECLIPSE, "UTC", 3, "2024.04.08_18:17:05.250_UTC"),
    (ECLIPSE, "pdt", 2, "2024.04.08_11:17:05.25_PDT"),
    (ECLIPSE, "TAI", 0, "2024.04.08_18:17:42_TAI"),
    (ECLIPSE, "UTC", -1, "2024.04.08_18:17_UTC"),
    ("2016.12.31_23:59:60.5", "UTC", 1, "2016.12.31_23:59:60.5_UTC"),
    ("2016.12.31_23:59:59.96", "UTC", 1, "2016.12.31_23:59:60.0_UTC"),
    ("2015.12.31_23:59:59.96", "UTC", 1, "2016.01.01_00:00:00.0_UTC"),
])
def test_format_time_writes_what_the_library_writes(text, zone, precision, expected):
    assert sundisk.format_time(epoch(text), zone=zone, precision=precision,
                               time_format="tai") == expected
    assert sundisk.format_time([epoch(text)] * 2, zone, precision,
                               time_format="tai").tolist() == [expected] * 2
    # Any form of an instant.
    assert sundisk.format_time(text, zone, precision) == expected


def test_format_time_refuses_what_has_no_date():
    with pytest.raises(ValueError, match="not finite"):
        sundisk.format_time(float("nan"), time_format="tai")
    with pytest.raises(ValueError, match="outside the years"):
        sundisk.format_time(1e20, time_format="tai")


@pytest.mark.parametrize("zone", ["Europe/Pari", "europe/paris ", "XYZ", "UTC+2", "Mars/Olympus",
                                  "UTC_1", ""])
def test_format_time_refuses_a_zone_the_library_does_not_know(zone):
    # Never a clock guessed: UTC labelled with the unknown name.
    with pytest.raises(ValueError, match=re.escape(f"unknown zone '{zone}'")):
        sundisk.format_time(ECLIPSE, zone=zone)


@pytest.mark.parametrize("zone, expected", [
    ("Europe/Paris", "2024.04.08_20:17:05.250_EUROPE/PARIS"),
    ("America/Los_Angeles", "2024.04.08_11:17:05.250_AMERICA/LOS_ANGELES"),
    ("+0530", "2024.04.08_23:47:05.250_+0530"),
    ("gps", "2024.04.08_18:17:23.250_GPS"),
])
def test_format_time_knows_regions_offsets_and_scales(zone, expected):
    assert sundisk.format_time(ECLIPSE, zone=zone) == expected


def test_to_datetime64_inverts_to_epoch():
    ns = np.array(["1960-01-01T00:00:00", "1972-06-30T23:59:59.999", "1972-07-01T00:00:00",
                   "2016-12-31T23:59:59.5", "2017-01-01T00:00:00.25", "2024-04-08T18:17:05.25",
                   "1900-02-28T12:00", "2262-01-01"], dtype="M8[ns]")
    back = sundisk.to_datetime64(sundisk.to_epoch(ns), time_format="tai")
    assert back.dtype == np.dtype("M8[ns]")
    # An epoch time carries about 0.2 us in 2024.
    assert np.all(np.abs((back - ns).astype(np.int64)) < 500)
    assert sundisk.to_datetime64(ECLIPSE) == np.datetime64("2024-04-08T18:17:05.250", "ns")


def test_to_datetime64_repeats_the_second_before_a_leap_step():
    # numpy has no 23:59:60: the UTC clock of the library repeats 23:59:59.
    inside = epoch("2016.12.31_23:59:60.5")
    assert sundisk.to_datetime64(inside, time_format="tai") == np.datetime64(
        "2016-12-31T23:59:59.5", "ns")
    assert sundisk.to_datetime64(inside + 0.5, time_format="tai") == np.datetime64(
        "2017-01-01T00:00:00", "ns")
    with pytest.raises(ValueError, match="outside datetime64"):
        sundisk.to_datetime64("2300.01.01")


# ---- Observing -------------------------------------------------------------------


def test_scalars_in_give_floats_out():
    o = sundisk.observe(ECLIPSE, lon=10.0, lat=-20.0, alt=0.0)
    for view in (o.earth, o.site):
        assert all(type(v) is float for v in view)
    assert type(o.epoch_s) is float
    assert sundisk.observe(np.array(epoch(ECLIPSE)), lat=np.array(-20.0), lon=10, alt=0,
                           time_format="tai") == o


def test_times_and_sites_broadcast_like_numpy():
    t = np.datetime64("2024-04-08T18:17") + np.arange(3) * np.timedelta64(5, "h")
    lat = np.array([[-45.0], [60.5]])
    o = sundisk.observe(t, lat=lat, lon=[10.0, 20.0, 30.0], alt=100.0)
    assert o.epoch_s.shape == o.earth.l0_deg.shape == o.site.vr_m_s.shape == (2, 3)
    for i in range(2):
        for j in range(3):
            one = sundisk.observe(t[j], lat=lat[i, 0], lon=[10.0, 20.0, 30.0][j], alt=100.0)
            assert o.epoch_s[i, j] == one.epoch_s
            for name in sundisk.View._fields:
                assert getattr(o.earth, name)[i, j] == getattr(one.earth, name)
                assert getattr(o.site, name)[i, j] == getattr(one.site, name)
    # The Earth's centre does not depend on the site.
    assert np.array_equal(o.earth.l0_deg[0], o.earth.l0_deg[1])
    assert not np.array_equal(o.site.l0_deg[0], o.site.l0_deg[1])
    assert sundisk.observe(t[:0]).site.p_deg.shape == (0,)
    with pytest.raises(ValueError):
        sundisk.observe(t, lat=[1.0, 2.0])


# The library's reasons (sundisk_check_site), with the index of an array's
# first bad site.
@pytest.mark.parametrize("site, message", [
    (dict(lat=90.5), "latitude 90.5 is outside -90 to 90 degrees"),
    (dict(lat=-91), "latitude -91 is outside -90 to 90 degrees"),
    (dict(lat=float("nan")), "latitude nan is not a number"),
    (dict(lon=360.25), "longitude 360.25 is outside -360 to 360 degrees"),
    (dict(lon=-400), "longitude -400 is outside -360 to 360 degrees"),
    (dict(lon=1e20), "longitude 1e+20 is outside -360 to 360 degrees"),
    (dict(alt=-12001), "altitude -12001 is outside -12000 to 1e+08 m"),
    (dict(alt=-7e6), "altitude -7000000 is outside -12000 to 1e+08 m"),
    (dict(alt=2e8), "altitude 200000000 is outside -12000 to 1e+08 m"),
    (dict(alt=float("inf")), "altitude inf is not a number"),
    (dict(lat=[[0, 10], [95, 0]]), "site[1, 0]: latitude 95 is outside -90 to 90 degrees"),
    (dict(lat=[[0], [10]], lon=[0, 1e3]), "site[0, 1]: longitude 1000 is outside -360 to 360 degrees"),
])
def test_sites_outside_their_ranges_are_refused(site, message):
    with pytest.raises(ValueError) as e:
        sundisk.observe(ECLIPSE, **site)
    assert str(e.value) == message


def test_the_default_site_is_the_library_s(monkeypatch):
    monkeypatch.delenv("SUNDISK_SITE", raising=False)
    named = sundisk.observe(ECLIPSE, lon=-118.0577, lat=34.2241, alt=1742.0)
    assert same(sundisk.observe(ECLIPSE), named)
    assert (sundisk.DEFAULT_LON_DEG, sundisk.DEFAULT_LAT_DEG, sundisk.DEFAULT_ALT_M) == (
        -118.0577, 34.2241, 1742.0)


# (SUNDISK_SITE, the site it names)
SITE_TEXTS = [
    ("10.5 -20.25 300", (10.5, -20.25, 300.0)),
    ("  10.5\t-20.25   300 ", (10.5, -20.25, 300.0)),
    ("118.0577W 34.2241N 1742", (-118.0577, 34.2241, 1742.0)),
    ("E10.5 S20.25 -50", (10.5, -20.25, -50.0)),
    ("-118:03:27.72 34:13:26.76 1742", (-(118 + 3 / 60 + 27.72 / 3600),
                                        34 + 13 / 60 + 26.76 / 3600, 1742.0)),
    ("10:30 20:15.5s 1e3", (10.5, -(20 + 15.5 / 60), 1000.0)),
    ("360 -90 100000000", (360.0, -90.0, 1e8)),
]


@pytest.mark.parametrize("text, site", SITE_TEXTS)
def test_sundisk_site_replaces_the_default_site(monkeypatch, text, site):
    monkeypatch.setenv("SUNDISK_SITE", text)
    assert sundisk.read_site(text) == pytest.approx(site, rel=1e-15, abs=0)
    expected = sundisk.observe(ECLIPSE, *sundisk.read_site(text))
    assert same(sundisk.observe(ECLIPSE), expected)
    # What a call names wins over the variable, field by field.
    assert same(sundisk.observe(ECLIPSE, lat=5.0),
                sundisk.observe(ECLIPSE, sundisk.read_site(text)[0], 5.0,
                                sundisk.read_site(text)[2]))


@pytest.mark.parametrize("text, message", [
    ("10 20", "SUNDISK_SITE: '10 20' is not 'LON LAT ALT'"),
    ("10 20 30 40", "is not 'LON LAT ALT'"),
    ("ten 20 30", "SUNDISK_SITE: 'ten' is not an angle"),
    ("10 20N5 30", "SUNDISK_SITE: '20N5' is not an angle"),
    ("10 N-20 30", "SUNDISK_SITE: 'N-20' is not an angle"),
    ("10 20:60 30", "SUNDISK_SITE: '20:60' is not an angle"),
    ("10 20.5:30 30", "SUNDISK_SITE: '20.5:30' is not an angle"),
    ("10 nan 30", "SUNDISK_SITE: 'nan' is not an angle"),
    ("10 20 30m", "SUNDISK_SITE: '30m' is not an altitude in metres"),
    ("10 20 0x10", "is not an altitude in metres"),
    ("10 95 30", "SUNDISK_SITE: latitude 95 is outside -90 to 90 degrees"),
    ("400E 20 30", "SUNDISK_SITE: longitude 400 is outside -360 to 360 degrees"),
    ("10 20 -7e6", "SUNDISK_SITE: altitude -7000000 is outside -12000 to 1e+08 m"),
])
def test_an_invalid_sundisk_site_is_refused(monkeypatch, text, message):
    monkeypatch.setenv("SUNDISK_SITE", text)
    with pytest.raises(ValueError, match=re.escape(message)):
        sundisk.observe(ECLIPSE)
    with pytest.raises(ValueError, match=re.escape(message)):
        sundisk.observe(ECLIPSE, lon=1.0, lat=2.0)
    # A call that names the whole site does not need the variable.
    assert same(sundisk.observe(ECLIPSE, 1.0, 2.0, 3.0),
                sundisk.observe(ECLIPSE, lon=1.0, lat=2.0, alt=3.0))


def test_the_ranges_hold_their_ends():
    o = sundisk.observe(ECLIPSE, lon=[-360.0, 360.0], lat=[-90.0, 90.0], alt=[-12000.0, 1e8])
    assert np.all(np.isfinite(o.site.dist_au))


@pytest.mark.parametrize("kw, message", [
    (dict(model="Classic2"), "model: 'Classic2' is not classic, iau or almanac"),
    (dict(model=1), "model: 1 is not classic, iau or almanac"),
    (dict(rsun_km=0.0), "rsun_km: 0.0 is not a positive radius"),
    (dict(rsun_km=float("inf")), "rsun_km: inf is not a positive radius"),
    (dict(threads=-1), "threads: -1 is not a count of threads"),
])
def test_bad_options_are_refused(kw, message):
    with pytest.raises(ValueError, match=re.escape(message)):
        sundisk.observe(ECLIPSE, **kw)


def test_models_and_the_radius_change_what_they_should():
    classic = sundisk.observe(ECLIPSE)
    iau = sundisk.observe(ECLIPSE, model="IAU")
    # The iau model reads the table at TDB, the classic at TT: 1.7 ms at
    # most, under a metre of distance and 1e-7 deg of P.
    assert abs(classic.earth.dist_au - iau.earth.dist_au) < 1e-11
    assert abs(classic.earth.p_deg - iau.earth.p_deg) < 1e-7
    # 84.176 - 84.1 deg of meridian, less the light time's turn.
    assert 0.004 < iau.earth.l0_deg - classic.earth.l0_deg < 0.008
    big = sundisk.observe(ECLIPSE, rsun_km=696000.0)
    assert big.earth.radius_arcsec > classic.earth.radius_arcsec
    assert big.earth.l0_deg == classic.earth.l0_deg


def test_an_instant_outside_the_table_is_an_ephemeris_error(capfd):
    with pytest.raises(sundisk.EphemerisError) as e:
        sundisk.observe(["2024.04.08", "1950.01.01"])
    assert isinstance(e.value, RuntimeError)
    assert str(e.value).startswith("Requested JED not within ephemeris limits:\n2433282.5")
    assert "2436912.500000 || > 2473488.500000" in str(e.value)
    # A rotation's refusal names the table's span in calendar dates.
    with pytest.raises(sundisk.EphemerisError,
                       match=r"Carrington rotation 1000.000000 lies outside the table .* "
                             r"\(1959-12-10 to 2060-01-30\)"):
        sundisk.carrington_time(1000)
    with pytest.raises(ValueError, match="not finite"):
        sundisk.observe(float("nan"), time_format="tai")
    assert capfd.readouterr() == ("", "")


def test_tables_that_cannot_be_opened_are_os_errors(tmp_path, capfd):
    with pytest.raises(OSError) as e:
        sundisk.Table(tmp_path / "missing.405")
    assert str(e.value) == f'** Error: Unable to open file "{tmp_path / "missing.405"}" for read'
    text = tmp_path / "text.405"
    text.write_text("not a table\n" * 300)
    with pytest.raises(OSError, match=re.escape(f"Unexpected title format in file\n  {text}")):
        sundisk.observe(ECLIPSE, table=str(text))
    with pytest.raises(OSError, match="Unable to open"):
        sundisk.carrington_time(2283, table=tmp_path)
    assert capfd.readouterr() == ("", "")


# ---- Tables ----------------------------------------------------------------------


def test_a_table_tells_its_span_and_series():
    with sundisk.Table() as t:
        assert t.span == SPAN and t.series == 405 and not t.closed
        assert "DE405" in repr(t)
    assert t.closed
    t.close()  # a second close does nothing
    with pytest.raises(ValueError, match="is closed"):
        t.state("earth", "sun", 2451545.0)
    with pytest.raises(ValueError, match="is closed"):
        sundisk.observe(ECLIPSE, table=t)


def test_state_is_vectorised_over_dates():
    jd = np.array([[2451545.0, 2451545.5, 2460409.26], [2440000.0, 2470000.0, 2451545.0]])
    with sundisk.Table() as t:
        s = t.state("earth", "sun", jd)
        assert s.shape == (2, 3, 6)
        for index in np.ndindex(jd.shape):
            assert np.array_equal(s[index], t.state(sundisk.Body.EARTH, 11, jd[index]))
        km = t.state(3, "Sun", jd, km=True)
        au_km = 149597870.691  # DE405's au
        np.testing.assert_allclose(km[..., :3], s[..., :3] * au_km, rtol=1e-15)
        np.testing.assert_allclose(km[..., 3:], s[..., 3:] * au_km / 86400, rtol=1e-15)
        # About 1 au from the Sun, 30 km/s.
        assert np.all(np.abs(np.linalg.norm(s[..., :3], axis=-1) - 1) < 0.02)
        nut = t.state("nutations", None, jd)
        assert np.all(np.abs(nut[..., :2]) < 1e-4) and np.all(nut[..., 4:] == 0)
        assert np.all(t.state("moon", "moon", jd) == 0)


@pytest.mark.parametrize("target, centre, error, message", [
    (16, 3, ValueError, "target: 16 is not within 1 to 15"),
    (3, 14, ValueError, "centre: nutations (14) is not within 1 to 13"),
    ("pluton", 3, ValueError, "target: 'pluton' is not a body name"),
    (3.0, 11, ValueError, "target: 3.0 is not a body number or name"),
])
def test_state_refuses_what_is_no_body(target, centre, error, message):
    with sundisk.Table() as t:
        with pytest.raises(error, match=re.escape(message)):
            t.state(target, centre, 2451545.0)


@pytest.mark.parametrize("table, target, centre, jd", [
    ("builtin", "mars", "sun", 2451545.0),
    ("builtin", "nutations", None, 2451545.0),
    ("builtin", "earth", "sun", 2451545.0e3),
    (None, "earth", "sun", float("nan")),
])
def test_what_a_table_cannot_give_is_an_ephemeris_error(table, target, centre, jd):
    with sundisk.Table(table) as t:
        with pytest.raises(sundisk.EphemerisError):
            t.state(target, centre, jd)


def test_state_outside_the_table_names_the_date():
    with sundisk.Table() as t:
        with pytest.raises(sundisk.EphemerisError) as e:
            t.state("earth", "sun", [2451545.0, 2400000.5])
    assert str(e.value) == ("Requested JED not within ephemeris limits:\n"
                            "2400000.500000 < 2436912.500000 || > 2473488.500000")


def test_other_tables_read_alike():
    swapped = extra_table("de405_swapped.405")
    jd = np.linspace(2440000.5, 2470000.5, 50)
    with sundisk.Table() as a, sundisk.Table(swapped) as b:
        assert np.array_equal(a.state("mars", "earth", jd), b.state("mars", "earth", jd))
        assert sundisk.observe(ECLIPSE, table=a) == sundisk.observe(ECLIPSE, table=b)
    with sundisk.Table("builtin") as t:
        # ERFA's analytic Earth: within some thousands of km of DE405.
        o = sundisk.observe(ECLIPSE, table=t)
        assert abs(o.earth.dist_au - sundisk.observe(ECLIPSE).earth.dist_au) < 1e-6
        assert sundisk.observe("1700.01.01", table=t).earth.dist_au > 0.98


# ---- Threads -------------------------------------------------------------------


def series(n, start="2000.01.01"):
    return epoch(start) + 3607.5 * np.arange(n)


def test_threads_with_tables_of_their_own_agree_with_one_thread():
    t = series(4000)
    lat = np.linspace(-80, 80, t.size)
    one = sundisk.observe(t, lat=lat, model="iau", time_format="tai")
    chunks = np.array_split(np.arange(t.size), 8)
    results = [None] * len(chunks)

    def work(k):
        with sundisk.Table() as own:
            idx = chunks[k]
            results[k] = sundisk.observe(t[idx], lat=lat[idx], model="iau", table=own,
                                         time_format="tai")

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(chunks))]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    for w in ("earth", "site"):
        for name in sundisk.View._fields:
            joined = np.concatenate([getattr(getattr(r, w), name) for r in results])
            assert np.array_equal(joined, getattr(getattr(one, w), name)), (w, name)


def test_threads_sharing_one_table_take_turns():
    t = series(2000, "2030.01.01")
    expected = sundisk.observe(t, time_format="tai")
    shared = sundisk.Table()
    got = []

    def work():
        got.append(sundisk.observe(t, table=shared, time_format="tai"))

    threads = [threading.Thread(target=work) for _ in range(6)]
    for th in threads:
        th.start()
    for th in threads:
        th.join()
    shared.close()
    assert len(got) == 6 and all(same(g, expected) for g in got)


def test_observe_on_threads_gives_the_numbers_of_one_thread():
    t = series(9000)
    one = sundisk.observe(t, lon=[[5.0], [-70.0]], model="almanac", time_format="tai")
    for threads in (0, 3, 7):
        assert same(sundisk.observe(t, lon=[[5.0], [-70.0]], model="almanac", threads=threads,
                                    time_format="tai"), one)
    late = np.append(t, epoch("2070.01.01"))
    with pytest.raises(sundisk.EphemerisError, match="not within ephemeris limits"):
        sundisk.observe(late, threads=4, time_format="tai")


# ---- Carrington rotations ---------------------------------------------------------


@pytest.mark.parametrize("model", ["classic", "iau", "almanac"])
def test_carrington_time_reaches_the_rotation(model):
    rotations = np.array([1800.0, 2283.0, 2283.25, 2400.5])
    t = sundisk.carrington_time(rotations, model=model)
    assert t.shape == rotations.shape
    got = sundisk.observe(t, model=model, time_format="tai").earth.carrington
    # Better than a millisecond: a rotation lasts 2.36e6 s.
    np.testing.assert_allclose(got, rotations, rtol=0, atol=1e-3 / 2.3e6)
    assert sundisk.carrington_time(2283.0, model=model) == t[1]


def test_carrington_time_takes_keywords_like_observe():
    with sundisk.Table("builtin") as builtin:
        t = sundisk.carrington_time(2283, table=builtin, model="iau")
        assert t == sundisk.carrington_time(2283, model="iau", table="builtin")
        assert sundisk.observe(t, time_format="tai", table=builtin, model="iau").earth.carrington \
            == pytest.approx(2283, abs=1e-9)
    with pytest.raises(TypeError):
        sundisk.carrington_time(2283, "iau")
    with pytest.raises(ValueError, match="model: 'julian' is not classic, iau or almanac"):
        sundisk.carrington_time(2283, model="julian")
