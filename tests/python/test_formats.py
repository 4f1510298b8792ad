"""The program's machine-readable formats, read by the readers pipelines use:
Python's csv and json, and astropy's FITS header parser."""
import csv
import io
import json
import math
import os
import subprocess

import pytest

BINARY = os.environ.get("SUNDISK_BINARY", "sundisk")
SERIES = ["2024.04.08", "-to", "2024.04.09", "-step", "1h", "-lon", "104.1", "-lat", "25.3S"]
COLUMNS = ["dist_au", "l0_deg", "b0_deg", "vr_m_s", "vn_m_s", "vw_m_s", "carrington", "p_deg",
           "radius_arcsec", "light_time_s"]


def sundisk(*args, stdin=None):
    r = subprocess.run([BINARY, *args], input=stdin, capture_output=True, text=True, check=False)
    return r


def csv_rows(*args):
    r = sundisk(*args, "-o", "csv")
    assert r.returncode == 0, r.stderr
    return list(csv.DictReader(io.StringIO(r.stdout)))


def test_csv_has_a_row_per_instant_and_viewpoint():
    rows = csv_rows(*SERIES)
    assert len(rows) == 25 * 2
    assert [r["viewpoint"] for r in rows[:2]] == ["earth", "site"]
    assert rows[0]["time_utc"] == "2024-04-08T00:00:00.000000Z"
    assert rows[-1]["time_utc"] == "2024-04-09T00:00:00.000000Z"
    assert {r["model"] for r in rows} == {"classic"}
    assert rows[0]["table"].endswith("unxp2000.405")
    for r in rows:
        for c in COLUMNS:
            float(r[c])  # every number reads


def test_json_lines_carry_the_same_numbers_as_csv():
    rows = csv_rows(*SERIES)
    r = sundisk(*SERIES, "-o", "json")
    assert r.returncode == 0, r.stderr
    records = [json.loads(line) for line in r.stdout.splitlines()]
    assert len(records) == 25
    for k, rec in enumerate(records):
        assert rec["time_utc"] == rows[2 * k]["time_utc"]
        assert rec["model"] == "classic"
        assert rec["site_location"] == {"lon_deg": 104.1, "lat_deg": -25.3, "alt_m": 1742}
        assert rec["table"].endswith("unxp2000.405")
        for which, row in (("earth", rows[2 * k]), ("site", rows[2 * k + 1])):
            for c in COLUMNS:
                # Shortest round-trip digits in both: the same double.
                assert rec[which][c] == float(row[c])


def test_json_strings_are_valid_for_any_path(tmp_path):
    odd = tmp_path / 'a "quoted"\ttable\\.405'
    odd.symlink_to(os.path.realpath(os.environ["SUNDISK_TABLE_FILE"]))
    r = sundisk("2024.04.08_18:17", "-f", str(odd), "-o", "json")
    assert r.returncode == 0, r.stderr
    assert json.loads(r.stdout)["table"] == str(odd)


def fits_header(*args):
    fits = pytest.importorskip("astropy.io.fits")
    r = sundisk(*args, "-o", "fits")
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert all(len(line) == 80 for line in lines)
    return fits.Header.fromstring("\n".join(lines), sep="\n")


def test_fits_cards_parse_with_astropy():
    at = ["2024.04.08_18:17:05.25", "-lon", "104.1", "-lat", "25.3S"]
    rows = csv_rows(*at)
    for view, which in (("earth", 0), ("site", 1)):
        h = fits_header(*at, "-view", view)
        row = rows[which]
        # One block: each keyword once, the viewpoint's.
        assert [c for c in h.keys()].count("DSUN_OBS") == 1
        assert h["DATE-OBS"] == "2024-04-08T18:17:05.250000"
        assert h["TIMESYS"] == "UTC"
        assert h["DSUN_OBS"] == pytest.approx(float(row["dist_au"]) * 149597870691.0, rel=1e-12)
        assert h["CRLN_OBS"] == float(row["l0_deg"])
        assert h["CRLT_OBS"] == h["HGLT_OBS"] == h["SOLAR_B0"] == float(row["b0_deg"])
        assert h["CAR_ROT"] == int(float(row["carrington"]))
        assert h["OBS_VR"] == float(row["vr_m_s"])
        assert h["SOLAR_P0"] == float(row["p_deg"])
        assert h["RSUN_OBS"] == h["RSUN_ARC"] == float(row["radius_arcsec"])
        assert h["RSUN_REF"] == 695700000.0
        assert h["SUN_TIME"] == pytest.approx(h["DSUN_OBS"] / 299792458.0, rel=1e-15)
        assert h["SURF_LT"] == float(row["light_time_s"])
        assert h["EPHEMFIL"] == "unxp2000.405"
        assert h["SD_MODEL"] == "classic"
        assert h["CREATOR"].startswith("sundisk ")
        for frame in ("HAE", "HEE", "HEQ", "HCI"):
            r = math.sqrt(sum(h[f"{frame}{a}_OBS"] ** 2 for a in "XYZ"))
            assert r == pytest.approx(h["DSUN_OBS"], rel=1e-12)
        if which == 0:
            assert h["HGLN_OBS"] == 0.0
            assert "OBSGEO-X" not in h
        else:
            assert abs(h["HGLN_OBS"]) < 1e-3
            x, y, z = h["OBSGEO-X"], h["OBSGEO-Y"], h["OBSGEO-Z"]
            # The classic model's own site: a sphere-like figure with its own
            # eccentricity, the radius multiplied by the root.
            lon, lat = math.radians(104.1), math.radians(-25.3)
            hh = 1742 + 6378137.0 * math.sqrt(1 - 0.00669354 * math.sin(lat) ** 2)
            assert (x, y, z) == pytest.approx(
                (hh * math.cos(lat) * math.cos(lon), hh * math.cos(lat) * math.sin(lon),
                 hh * math.sin(lat)), abs=1e-6)
    # The iau model's site is the WGS84 point.
    h = fits_header(*at, "-model", "iau")
    from astropy.coordinates import EarthLocation
    import astropy.units as u
    loc = EarthLocation.from_geodetic(104.1 * u.deg, -25.3 * u.deg, 1742 * u.m)
    assert (h["OBSGEO-X"], h["OBSGEO-Y"], h["OBSGEO-Z"]) == pytest.approx(
        (loc.x.to_value(u.m), loc.y.to_value(u.m), loc.z.to_value(u.m)), abs=1e-6)
    assert fits_header(*at, "-datekey", "date-avg")["DATE-AVG"] == "2024-04-08T18:17:05.250000"


def test_almanac_places_the_observer_where_iau_does():
    at = ["2024.04.08_18:17", "-lon", "10", "-lat", "50", "-alt", "100"]
    iau, almanac = fits_header(*at, "-model", "iau"), fits_header(*at, "-model", "almanac")
    for key in ("DSUN_OBS", "HGLN_OBS", "HGLT_OBS", "CRLN_OBS", "CRLT_OBS", "CAR_ROT",
                "HAEX_OBS", "HEQZ_OBS"):
        assert almanac[key] == iau[key], key
    # The apparent latitude is the model's own, and differs.
    assert almanac["SOLAR_B0"] != iau["SOLAR_B0"]


# The observer's cards of real headers, removed before sundisk's go in.
OBSERVER_KEYS = ["DATE-OBS", "DATE_OBS", "DATE-AVG", "T_OBS", "DATE-BEG", "DATE-END", "TIMESYS",
                 "DSUN_OBS", "DSUN_REF", "HGLN_OBS", "HGLT_OBS", "CRLN_OBS", "CRLT_OBS",
                 "CAR_ROT", "SOLAR_B0", "SOLAR_P0", "RSUN_REF", "RSUN_OBS", "RSUN_ARC",
                 "OBS_VR", "OBS_VW", "OBS_VN", "OBSGEO-X", "OBSGEO-Y", "OBSGEO-Z", "SUN_TIME",
                 "CREATOR", "HEC_X", "HEC_Y", "HEC_Z", "SOLAR_R"] + [f"{f}{a}_OBS" for f in ("HAE", "HEE", "HEQ", "HCI") for a in "XYZ"]

# Real headers and the cards their map sources read: SDO's reads HAE
# first, SOHO's (EIT) its own HEC_X/Y/Z, else the generic HGLN and CRLN.
REAL_HEADERS = {"aia_171_level1.fits": ("all", "hae", "hgc"),
                "EIT/efz20040301.000010_s.fits": ("all", "hgc")}


@pytest.mark.parametrize("model", ["classic", "iau", "almanac"])
@pytest.mark.parametrize("cards", ["all", "hae", "hgc"])
def test_sunpy_reads_the_observer_from_real_headers(model, cards):
    pytest.importorskip("sunpy.map")
    import numpy
    import sunpy.map
    import sunpy.data.test
    from astropy.io import fits
    from sunpy.coordinates import frames
    import astropy.units as u
    at = ["2024.04.08_18:17:05.5", "-lon", "-70.7", "-lat", "30.2S", "-alt", "2200",
          "-model", model]
    ours = fits_header(*at)
    expected = (ours["HGLN_OBS"], ours["HGLT_OBS"], ours["DSUN_OBS"])
    if cards == "hgc" and model == "classic":
        pytest.skip("sunpy's Carrington frame has the iau meridian")
    if cards != "all":
        # One set of cards and DSUN: sunpy has to turn it into Stonyhurst
        # itself.
        keep = ("HAE",) if cards == "hae" else ("CRLN", "CRLT")
        for key in list(ours.keys()):
            if key.endswith("_OBS") and not key.startswith(keep) and key != "DSUN_OBS":
                del ours[key]
    root = os.path.dirname(sunpy.data.test.__file__)
    for name, readable in REAL_HEADERS.items():
        if cards not in readable:
            continue
        header = fits.getheader(os.path.join(root, name))
        for key in OBSERVER_KEYS:
            while key in header:
                del header[key]
        for card in ours.cards:
            if card.keyword == "COMMENT":
                header.add_comment(card.value)
            else:
                header[card.keyword] = (card.value, card.comment)
        header["NAXIS1"] = header["NAXIS2"] = 2
        observer = sunpy.map.Map(numpy.zeros((2, 2)), header).observer_coordinate
        hgs = observer.transform_to(frames.HeliographicStonyhurst(obstime=observer.obstime))
        lon = (hgs.lon.to_value(u.deg) - expected[0] + 180) % 360 - 180
        assert abs(lon) * 3600 <= 0.05, (name, lon)
        assert abs(hgs.lat.to_value(u.deg) - expected[1]) * 3600 <= 0.05, name
        assert abs(hgs.radius.to_value(u.m) - expected[2]) <= 1000, name
        if model != "classic" and cards == "all":
            # sunpy's Carrington frame is the observer's own, with its light
            # time: the iau and almanac CRLN.
            hgc = observer.transform_to(frames.HeliographicCarrington(observer="self",
                                                                      obstime=observer.obstime))
            dl = (hgc.lon.to_value(u.deg) - ours["CRLN_OBS"] + 180) % 360 - 180
            assert abs(dl) * 3600 <= 0.05, name


@pytest.mark.parametrize("model", ["classic", "iau", "almanac"])
def test_a_rotation_starts_where_its_cards_say(model):
    # The first instant of a rotation carries its number; the CSV's
    # carrington is that number, and L0 360 less a hair or 360 itself.
    for n in (1422, 2000, 2290, 2333, 2760):
        h = fits_header("-carr", str(n), "-model", model)
        assert h["CAR_ROT"] == n, (n, h["CRLN_OBS"])
        assert h["CRLN_OBS"] > 359.99


def test_a_list_streams_line_by_line():
    # Each record comes out before the next line goes in.
    p = subprocess.Popen([BINARY, "-", "-o", "csv"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, bufsize=1)
    assert p.stdout.readline().startswith("line,input,time_utc,")
    for line, when, iso in ((1, "2024.04.08_18:17", "2024-04-08T18:17:00.000000Z"),
                            (2, "2024.04.08_18:18", "2024-04-08T18:18:00.000000Z")):
        p.stdin.write(when + "\n")
        p.stdin.flush()
        assert p.stdout.readline().startswith(f"{line},{when},{iso},earth,")
        assert p.stdout.readline().startswith(f"{line},{when},{iso},site,")
    p.stdin.close()
    assert p.wait(timeout=20) == 0


def test_a_list_with_bad_lines_gives_a_record_per_line():
    text = "a\n2024-04-08T18:17Z\n\n  \nb\n# note\n2024-04-08T18:17:05.123456789Z\n"
    r = sundisk("-", "-o", "csv", stdin=text)
    assert r.returncode == 1
    rows = list(csv.DictReader(io.StringIO(r.stdout)))
    assert [(row["line"], row["viewpoint"]) for row in rows] == [
        ("1", "earth"), ("1", "site"), ("2", "earth"), ("2", "site"), ("5", "earth"),
        ("5", "site"), ("7", "earth"), ("7", "site")]
    assert rows[0]["error"] == "cannot read 'a' as a date" and rows[0]["dist_au"] == ""
    assert rows[2]["error"] == "" and rows[2]["input"] == "2024-04-08T18:17Z"
    # Never fewer digits than the input gave (a double holds some 0.2 us
    # at this date: the last digits are its own).
    assert len(rows[6]["time_utc"]) == len("2024-04-08T18:17:05.123456789Z")
    assert rows[6]["time_utc"].startswith("2024-04-08T18:17:05.123456")
    r = sundisk("-", "-o", "json", stdin=text)
    records = [json.loads(line) for line in r.stdout.splitlines()]
    assert [rec["line"] for rec in records] == [1, 2, 5, 7]
    assert records[2] == {**records[2], "input": "b", "error": "cannot read 'b' as a date"}
    assert "earth" not in records[2]


def test_json_is_valid_utf8_for_any_path_bytes(tmp_path):
    # Lead bytes F5-FF, overlong forms and lone continuations become U+FFFD.
    for raw in (b"bad\xff\x80\x80", b"bad\xf5\x80\x80\x80", b"bad\xc0\xaf", b"bad\x80"):
        odd = os.path.join(os.fsencode(tmp_path), raw + b".405")
        os.symlink(os.path.realpath(os.environ["SUNDISK_TABLE_FILE"]), odd)
        r = subprocess.run([os.fsencode(BINARY), b"2024.04.08_18:17", b"-f", odd, b"-o", b"json"],
                           capture_output=True, check=False)
        assert r.returncode == 0, r.stderr
        record = json.loads(r.stdout.decode("utf-8", errors="strict"))
        assert record["table"].endswith("\ufffd.405") or "\ufffd" in record["table"]


def test_points_in_fits_are_a_binary_table_of_the_csv_numbers(tmp_path):
    """-o fits with points writes a FITS file astropy reads and verifies: a
    row a point, CSV's columns and numbers bit for bit, flags logical, NaN
    where CSV is empty (a point off the Sun)."""
    from astropy.io import fits
    points = "300,-200\n2000,0\n0,959.5\n-1.25e-3,0\n"
    for args in ([], ["-to-frame", "hgc"], ["-from-frame", "hgs", "-north", "celestial"]):
        common = ["2024-04-08T18:17Z", "-model", "iau", "-points", "-", *args]
        if args and args[0] == "-from-frame":
            stdin = "10,20\n-89.5,0\n120,5\n"
        else:
            stdin = points
        r = subprocess.run([BINARY, *common, "-o", "fits"], input=stdin.encode(),
                           capture_output=True, check=False)
        assert r.returncode == 0, r.stderr
        assert len(r.stdout) % 2880 == 0
        path = tmp_path / "points.fits"
        path.write_bytes(r.stdout)
        with fits.open(path) as hdus:
            hdus.verify("exception")
            assert hdus[1].header["EXTNAME"] == "POINTS"
            assert hdus[1].header["SD_MODEL"] == "iau"
            table = hdus[1].data
            rows = list(csv.DictReader(io.StringIO(
                sundisk(*common, "-o", "csv", stdin=stdin).stdout)))
            assert len(table) == len(rows) == len(stdin.splitlines())
            names = [n for n in table.columns.names]
            assert names == [n for n in rows[0] if n not in ("model", "table")]
            for k, row in enumerate(rows):
                assert table["time_utc"][k] == row["time_utc"]
                for name in names[1:]:
                    got = table[name][k]
                    if name in ("on_disk", "missed", "leap_expired"):
                        assert bool(got) == (row[name] == "1"), (name, row)
                    elif row[name] == "":
                        assert math.isnan(got), (name, row)
                    else:
                        assert float(got) == float(row[name]), (name, got, row[name])
