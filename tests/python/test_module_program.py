"""The module and the program give the same doubles: the program's CSV and
JSON Lines read back with float() equal what sundisk.observe returns."""
import csv
import io
import json
import os
import subprocess

import numpy as np
import pytest

import sundisk

BINARY = os.environ.get("SUNDISK_BINARY", "sundisk")
TABLE_DIR = os.environ.get("SUNDISK_TABLE_DIR", "")
FIELDS = [name for name, _, _ in sundisk._sundisk.view_fields()]


def program(*args, stdin=None):
    r = subprocess.run([BINARY, *args], input=stdin, capture_output=True, text=True, check=False)
    assert r.returncode == 0, r.stderr
    return r.stdout


def csv_views(*args, stdin=None):
    """The program's rows as two dicts (earth, site) of its columns of a
    view's quantities, each an array over the instants."""
    reader = csv.DictReader(io.StringIO(program(*args, "-o", "csv", stdin=stdin)))
    rows = list(reader)
    assert [r["viewpoint"] for r in rows[:2]] == ["earth", "site"]
    # Every column but the record's own (instant, viewpoint, line, input,
    # convention, error) is a field of the view, named as the library names it.
    columns = [c for c in reader.fieldnames
               if c not in ("time_utc", "viewpoint", "line", "input", "model", "table", "error",
                             "leap_expired")]
    assert set(columns) <= set(FIELDS), set(columns) - set(FIELDS)
    assert len(columns) >= 10
    numbers = {c: np.array([float(r[c]) for r in rows]) for c in columns}
    return ({c: v[0::2] for c, v in numbers.items()}, {c: v[1::2] for c, v in numbers.items()})


def assert_same(observation, earth, site):
    for view, expected in ((observation.earth, earth), (observation.site, site)):
        for name, column in expected.items():
            # Bit for bit: the program writes round-trip digits.
            got = np.atleast_1d(getattr(view, name))
            assert got.shape == column.shape
            assert np.array_equal(got, column), name


def table(name):
    path = os.path.join(TABLE_DIR, name)
    if not os.path.isfile(path):
        # A partial set-up must say so: a missing table is a failure.
        if os.environ.get("SUNDISK_ALLOW_MISSING"):
            pytest.skip(f"{path} was not made (SUNDISK_ALLOW_MISSING is set)")
        pytest.fail(f"{path} was not made; set SUNDISK_ALLOW_MISSING=1 to skip instead")
    return path


SITES = [
    ([], dict()),
    (["-lon", "104.1", "-lat", "25.3S", "-alt", "0"], dict(lon=104.1, lat=-25.3, alt=0.0)),
    (["-lon", "359.5", "-lat", "89.9", "-alt", "250000"], dict(lon=359.5, lat=89.9, alt=250000.0)),
]


@pytest.mark.parametrize("model", ["classic", "iau", "almanac"])
@pytest.mark.parametrize("site_args, site", SITES, ids=["default site", "south east", "polar"])
def test_a_series_equals_the_program_bit_for_bit(model, site_args, site):
    # 400 instants from 1972 to 2053 in steps the program takes on the TAI
    # scale (from 1972 on, the precise models' modern reading of UTC and the
    # classic one agree).
    start, step, n = "1972.01.01_00:00:00", 25200 * 250, 400
    earth, at_site = csv_views(start, "-n", str(n), "-step", str(step), "-model", model,
                               *site_args)
    t = sundisk.parse_time(start) + step * np.arange(n)
    assert_same(sundisk.observe(t, model=model, time_format="tai", **site), earth, at_site)
    # datetime64 instants name the same seconds.
    utc = np.array([r["time_utc"][:-1] for r in csv.DictReader(io.StringIO(
        program(start, "-n", "3", "-step", str(step), "-o", "csv")))][::2], dtype="M8[ms]")
    assert np.array_equal(sundisk.to_epoch(utc), t[:3])


def test_a_list_of_texts_equals_the_program():
    texts = ["2024.04.08_18:17:05.123456789", "1999.12.31_17:21:13.2386_UT", "JD_2460409.2",
             "MJD_51544.5_UT", "2010.01.01.5", "2016.12.31_23:59:60.25", "1985.apr.1_3:04_PST",
             "2024-04-08T18:17:05.25Z"]
    earth, site = csv_views("-", "-model", "iau", stdin="\n".join(texts) + "\n")
    assert_same(sundisk.observe(texts, model="iau"), earth, site)


@pytest.mark.parametrize("name", ["de200.200", "de405_swapped.405", "builtin"])
def test_other_tables_equal_the_program(name):
    path = name if name == "builtin" else table(name)
    earth, site = csv_views("2001.03.04_05:06:07", "-n", "30", "-step", "11d", "-f", path)
    t = sundisk.parse_time("2001.03.04_05:06:07") + 11 * 86400.0 * np.arange(30)
    with sundisk.Table(path) as tab:
        assert_same(sundisk.observe(t, table=tab, time_format="tai"), earth, site)


def test_sundisk_site_means_to_the_module_what_it_means_to_the_program(monkeypatch):
    for text in ("104.1E 25.3S 0", "-118:03:27.72 34:13:26.76 1742", "359.5 89.9 250000"):
        monkeypatch.setenv("SUNDISK_SITE", text)
        earth, site = csv_views("2024-04-08T18:17:05Z", "-model", "iau")
        assert_same(sundisk.observe(["2024-04-08T18:17:05Z"], model="iau"), earth, site)


def test_a_posix_time_equals_the_program_s_text():
    earth, site = csv_views("2024-04-08T18:17:05Z", "-n", "5", "-step", "1h")
    unix = 1712600225.0 + 3600.0 * np.arange(5)
    assert_same(sundisk.observe(unix, time_format="unix"), earth, site)


def test_the_radius_option_equals_the_program():
    earth, site = csv_views("2024.04.08_18:17", "-rsun", "696000", "-model", "almanac")
    assert_same(sundisk.observe(["2024.04.08_18:17"], rsun_km=696000.0, model="almanac"),
                earth, site)


@pytest.mark.parametrize("model", ["classic", "iau"])
@pytest.mark.parametrize("rotation", ["1750", "2283", "2283.4"])
def test_carrington_time_equals_the_program(model, rotation):
    [record] = [json.loads(line) for line in
                program("-carr", rotation, "-model", model, "-o", "json").splitlines()]
    assert sundisk.carrington_time(float(rotation), model=model) == record["epoch_s"]
