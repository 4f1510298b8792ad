"""A peer check: sunpy's disk-centre coordinates (its defaults, offline)
against the module's at instants from 1960 to 2059."""
import os
import warnings

import numpy as np
import pytest

import sundisk

try:
    import sunpy.coordinates.sun as sun
except ImportError:  # a peer the tests' set-up installs
    if not os.environ.get("SUNDISK_ALLOW_MISSING"):
        raise
    pytest.skip("sunpy is not installed (SUNDISK_ALLOW_MISSING is set)", allow_module_level=True)
from astropy.time import Time  # noqa: E402  (sunpy brings astropy)
from astropy.utils import iers  # noqa: E402

ARCSEC = 1 / 3600
INSTANTS = ["1960-03-01T00:00", "1968-07-14T03:10", "1977-01-01T00:00", "1989-03-13T12:00",
            "2000-01-01T12:00", "2012-06-30T23:59:59", "2024-04-08T18:17", "2035-09-02T01:02:03",
            "2047-11-30T22:00", "2059-12-31T12:00"]


@pytest.fixture(scope="module")
def peer():
    iers.conf.auto_download = False
    with warnings.catch_warnings():
        # ERFA doubts UTC before 1972 and after its leap table; astropy's
        # leap table may be stale.
        warnings.simplefilter("ignore")
        t = Time(INSTANTS, scale="utc")
        return t, {"L0": sun.L0(t).deg, "B0": sun.B0(t).deg, "P": sun.P(t).deg,
                   "radius": sun.angular_radius(t).arcsec, "distance": sun.earth_distance(t).au,
                   "carrington": sun.carrington_rotation_number(t)}


def longitude_gap_deg(a, b):
    return np.abs((a - b + 180) % 360 - 180)


# Measured: iau 0.01" in L0, 0.005" in B0; P 0.47"; classic 25" in L0 (its
# older meridian and geometric directions).
@pytest.mark.parametrize("model, l0_arcsec, b0_arcsec", [
    ("iau", 0.1, 0.05),
    ("classic", 30, 0.05),
])
@pytest.mark.filterwarnings("ignore")
def test_the_disk_centre_agrees_with_sunpy(peer, model, l0_arcsec, b0_arcsec):
    t, p = peer
    e = sundisk.observe(t, model=model).earth
    assert np.all(longitude_gap_deg(e.l0_deg, p["L0"]) < l0_arcsec * ARCSEC)
    assert np.all(np.abs(e.b0_deg - p["B0"]) < b0_arcsec * ARCSEC)
    assert np.all(np.abs(e.p_deg - p["P"]) < 0.6 * ARCSEC)
    assert np.all(np.abs(e.radius_arcsec - p["radius"]) < 1e-3)
    assert np.all(np.abs(e.dist_au - p["distance"]) < 1e-7)  # 15 km


@pytest.mark.filterwarnings("ignore")
def test_iau_carrington_numbers_agree_with_sunpy(peer):
    t, p = peer
    e = sundisk.observe(t, model="iau").earth
    # 1e-7 rotations: 0.2 s.
    assert np.all(np.abs(e.carrington - p["carrington"]) < 1e-7)


@pytest.mark.filterwarnings("ignore")
def test_classic_is_not_iau(peer):
    # Guards the model reaching the library: the classic meridian stands
    # some 20" from sunpy's.
    t, p = peer
    e = sundisk.observe(t, model="classic").earth
    assert np.all(longitude_gap_deg(e.l0_deg, p["L0"]) > 5 * ARCSEC)
