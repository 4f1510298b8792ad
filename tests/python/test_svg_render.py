"""The picture of the disk rendered by rsvg-convert (librsvg2-bin) and by
headless Chromium (chromium), at 1000 px: the disk's centre, the north
pole, the grid's centre (the equator on the central meridian) and the limb
where P, B0 and the apparent radius put them, within one pixel; and the
document valid XML with the SVG 1.1 namespace and version.

The expected places are worked here from the view's numbers alone: the
pole at position angle P (0 with solar north up), as far from the centre as
the point (0, Rsun cos B0, Rsun sin B0) of the heliocentric frame appears
from the distance D; the grid's centre on the same axis, from (0, -Rsun sin
B0, Rsun cos B0); the limb at 0.4 of the page.  The PNGs are kept in
SUNDISK_RENDER_DIR for a look.
"""
import math
import os
import shutil
import subprocess
import tempfile
import xml.etree.ElementTree as ET

import numpy as np
import pytest

import sundisk

BINARY = os.environ.get("SUNDISK_BINARY", "")
OUT = os.environ.get("SUNDISK_RENDER_DIR") or tempfile.mkdtemp(prefix="sundisk-svg-")
SIZE = 1000
ARCSEC_PER_RAD = 206264.80624709636
PIXEL = 1.0

# (instant, model, north, grid): B0 near its extremes of both signs, P of
# both signs, both grids, both orientations.
CASES = [("2024-04-08T18:17:00", "iau", "celestial", "hgs"),
         ("2024-09-08T00:00:00", "classic", "celestial", "hgc"),
         ("2024-03-07T00:00:00", "iau", "solar", "hgs"),
         ("2011-02-01T06:00:00", "almanac", "celestial", "hgc")]

COLOURS = {  # the marks' colours (driver/svg.h) and how near a pixel must be
    "limb": (255, 128, 0), "north": (255, 0, 0), "centre": (0, 176, 0), "grid": (160, 0, 160)}


def renderers():
    found = {"rsvg": shutil.which("rsvg-convert"), "chromium": shutil.which("chromium")}
    missing = [k for k, v in found.items() if not v]
    if missing and not os.environ.get("SUNDISK_ALLOW_MISSING"):
        pytest.fail(f"not installed: {', '.join(missing)} (apt-get install librsvg2-bin chromium)")
    return {k: v for k, v in found.items() if v}


def render(svg_path, png_path, which, tool):
    if which == "rsvg":
        subprocess.run([tool, "-w", str(SIZE), "-h", str(SIZE), "-b", "white", "-o", png_path,
                        svg_path], check=True, timeout=120)
    else:
        with tempfile.TemporaryDirectory() as profile:
            args = [tool, "--headless", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", f"--user-data-dir={profile}", f"--screenshot={png_path}",
                    f"--window-size={SIZE},{SIZE}", "--hide-scrollbars"]
            if os.geteuid() == 0:
                args.append("--no-sandbox")
            subprocess.run(args + ["file://" + os.path.abspath(svg_path)], check=True,
                           timeout=180, capture_output=True)


def pixels(png_path):
    from PIL import Image
    with Image.open(png_path) as im:
        return np.asarray(im.convert("RGB"), dtype=float)


def mask(img, colour, within=40.0):
    return np.linalg.norm(img - np.array(colour, dtype=float), axis=2) < within


def centroid(m):
    ys, xs = np.nonzero(m)
    assert len(xs) > 0, "no pixel of the mark's colour"
    # Pixel (i, j) covers [i, i + 1) x [j, j + 1) of the page.
    return xs.mean() + 0.5, ys.mean() + 0.5


def svg_of(when, model, north, grid, *more):
    """sundisk DATE -o svg, as a user runs it."""
    t = sundisk.parse_time(when + "Z")
    r = subprocess.run([BINARY, when + "Z", "-model", model, "-north", north, "-grid", grid,
                        "-point", "300,-200", *more, "-o", "svg"], capture_output=True,
                       check=True, timeout=60)
    return t, r.stdout


def expected(t, model, north):
    row = sundisk.viewer_numbers(t, time_format="tai", model=model)
    p_deg, b0, d_km, radius = row[5], math.radians(row[2]), row[3], row[8]
    rsun = sundisk.NOMINAL_RSUN_KM
    k = 0.4 * SIZE / radius
    p = math.radians(p_deg) if north == "celestial" else 0.0
    # Up the image at position angle p, east (left) positive.
    up = np.array([-math.sin(p), -math.cos(p)])
    pole = math.atan2(rsun * math.cos(b0), d_km - rsun * math.sin(b0)) * ARCSEC_PER_RAD * k
    grid = -math.atan2(rsun * math.sin(b0), d_km - rsun * math.cos(b0)) * ARCSEC_PER_RAD * k
    c = np.array([SIZE / 2, SIZE / 2])
    return {"centre": c, "north": c + pole * up, "grid": c + grid * up, "radius": 0.4 * SIZE}


@pytest.mark.skipif(not BINARY, reason="SUNDISK_BINARY not set")
@pytest.mark.parametrize("when,model,north,grid", CASES)
def test_the_rendered_disk_is_where_the_view_puts_it(when, model, north, grid):
    tools = renderers()
    t, svg = svg_of(when, model, north, grid)
    root = ET.fromstring(svg)
    assert root.tag == "{http://www.w3.org/2000/svg}svg" and root.get("version") == "1.1"
    os.makedirs(OUT, exist_ok=True)
    stem = os.path.join(OUT, f"disk-{when[:10]}-{model}-{north}-{grid}")
    with open(stem + ".svg", "wb") as f:
        f.write(svg)
    want = expected(t, model, north)
    found = {}
    for which, tool in tools.items():
        png = f"{stem}-{which}.png"
        render(stem + ".svg", png, which, tool)
        img = pixels(png)
        assert img.shape[:2] == (SIZE, SIZE), which
        got = {name: np.array(centroid(mask(img, COLOURS[name])))
               for name in ("centre", "north", "grid")}
        for name, at in got.items():
            off = np.linalg.norm(at - want[name])
            assert off < PIXEL, f"{which}: the {name} mark {at} is {off:.2f} px from {want[name]}"
        # The limb: the orange ring's pixels about the centre, their mean
        # distance the radius, on every side alike.
        ys, xs = np.nonzero(mask(img, COLOURS["limb"]))
        xs, ys = xs + 0.5, ys + 0.5
        r = np.hypot(xs - want["centre"][0], ys - want["centre"][1])
        ring = r > want["radius"] - 5
        assert abs(r[ring].mean() - want["radius"]) < PIXEL, which
        angle = np.arctan2(ys[ring] - want["centre"][1], xs[ring] - want["centre"][0])
        for lo in np.linspace(-np.pi, np.pi, 8, endpoint=False):
            side = (angle >= lo) & (angle < lo + np.pi / 4)
            assert abs(np.median(r[ring][side]) - want["radius"]) < PIXEL, (which, lo)
        found[which] = got
    # Both renderers alike.
    if len(found) == 2:
        for name in ("centre", "north", "grid"):
            assert np.linalg.norm(found["rsvg"][name] - found["chromium"][name]) < PIXEL, name


@pytest.mark.skipif(not BINARY, reason="SUNDISK_BINARY not set")
def test_the_caption_names_the_instant_the_viewer_and_the_model():
    _, svg = svg_of("2024-04-08T18:17:00", "iau", "celestial", "hgs", "-from", "mars")
    root = ET.fromstring(svg)
    texts = [t.text for t in root.iter("{http://www.w3.org/2000/svg}text")]
    assert "2024-04-08T18:17:00.000000Z" in texts
    assert any("viewer: mars" in t and "model: iau" in t for t in texts), texts
    assert any(t.startswith("L0 ") for t in texts)
    assert "celestial north up, east left" in texts


@pytest.mark.skipif(not BINARY, reason="SUNDISK_BINARY not set")
@pytest.mark.parametrize("args,message", [
    (["-n", "3", "-step", "1h"], "points and -o svg are of one instant"),
    (["-north", "up"], "-north: 'up' is not celestial or solar"),
    (["-grid", "hee"], "-grid: 'hee' is not hgs or hgc"),
])
def test_what_the_picture_refuses(args, message):
    r = subprocess.run([BINARY, "2024-04-08T18:17Z", *args, "-o", "svg"], capture_output=True,
                       text=True, timeout=60)
    assert r.returncode == 2 and message in r.stderr, r.stderr
    assert r.stdout == ""
