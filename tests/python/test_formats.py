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
    assert rows[0]["time_utc"] == "2024-04-08T00:00:00.000Z"
    assert rows[-1]["time_utc"] == "2024-04-09T00:00:00.000Z"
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


def test_fits_cards_parse_with_astropy():
    fits = pytest.importorskip("astropy.io.fits")
    rows = csv_rows("2024.04.08_18:17:05.25", "-lon", "104.1", "-lat", "25.3S")
    r = sundisk("2024.04.08_18:17:05.25", "-lon", "104.1", "-lat", "25.3S", "-o", "fits")
    assert r.returncode == 0, r.stderr
    lines = r.stdout.splitlines()
    assert all(len(line) == 80 for line in lines)
    blocks = [[], []]
    for line in lines:
        if line.startswith("COMMENT sundisk:"):
            which = 0 if "Earth's centre" in line else 1
        blocks[which].append(line)
    for which, block in enumerate(blocks):
        h = fits.Header.fromstring("\n".join(block), sep="\n")
        row = rows[which]
        assert h["DATE-OBS"] == "2024-04-08T18:17:05.250"
        assert h["DSUN_OBS"] == pytest.approx(float(row["dist_au"]) * 149597870691.0, rel=1e-15)
        assert h["CRLN_OBS"] == float(row["l0_deg"])
        assert h["CRLT_OBS"] == h["HGLT_OBS"] == float(row["b0_deg"])
        assert h["CAR_ROT"] == int(float(row["carrington"]))
        assert h["OBS_VR"] == float(row["vr_m_s"])
        assert h["OBS_VW"] == float(row["vw_m_s"])
        assert h["OBS_VN"] == float(row["vn_m_s"])
        assert h["SOLAR_P0"] == float(row["p_deg"])
        assert h["RSUN_OBS"] == float(row["radius_arcsec"])
        assert h["RSUN_REF"] == 695700000.0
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
    r = sundisk("2024.04.08_18:17:05.25", "-lon", "104.1", "-lat", "25.3S", "-o", "fits",
                "-model", "iau")
    site_block = r.stdout[r.stdout.index("COMMENT sundisk: 2024-04-08T18:17:05.250 UTC seen from the site"):]
    h = fits.Header.fromstring(site_block, sep="\n")
    from astropy.coordinates import EarthLocation
    import astropy.units as u
    loc = EarthLocation.from_geodetic(104.1 * u.deg, -25.3 * u.deg, 1742 * u.m)
    assert (h["OBSGEO-X"], h["OBSGEO-Y"], h["OBSGEO-Z"]) == pytest.approx(
        (loc.x.to_value(u.m), loc.y.to_value(u.m), loc.z.to_value(u.m)), abs=1e-6)


def test_a_list_streams_line_by_line():
    # Each record comes out before the next line goes in.
    p = subprocess.Popen([BINARY, "-", "-o", "csv"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, bufsize=1)
    assert p.stdout.readline().startswith("time_utc,")
    for when, iso in (("2024.04.08_18:17", "2024-04-08T18:17:00.000Z"),
                      ("2024.04.08_18:18", "2024-04-08T18:18:00.000Z")):
        p.stdin.write(when + "\n")
        p.stdin.flush()
        assert p.stdout.readline().startswith(iso + ",earth,")
        assert p.stdout.readline().startswith(iso + ",site,")
    p.stdin.close()
    assert p.wait(timeout=20) == 0
