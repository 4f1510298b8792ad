"""One table of a view's fields: the library's (sundisk_view_fields), the C
struct in the header, Python's View and the names type checkers see."""
import ast
import os
import pickle
import re

import numpy as np

import sundisk
from sundisk import _sundisk

HEADER = os.path.join(os.path.dirname(__file__), "..", "..", "include", "sundisk", "solar.h")


def library_names():
    return [name for name, _, _ in _sundisk.view_fields()]


def struct_members():
    text = open(HEADER, encoding="utf-8").read()
    body = re.search(r"struct sundisk_view \{(.*?)\};", text, re.S).group(1)
    body = re.sub(r"/\*.*?\*/", "", body, flags=re.S)
    return re.findall(r"double\s+(\w+)\s*;", body)


def typed_view_fields():
    """The View that type checkers read, in sundisk/_observe.py."""
    import sundisk._observe as observe
    tree = ast.parse(open(observe.__file__, encoding="utf-8").read())
    for node in ast.walk(tree):
        if isinstance(node, ast.ClassDef) and node.name == "View":
            return [s.target.id for s in node.body if isinstance(s, ast.AnnAssign)]
    raise AssertionError("no class View for type checkers")


def test_the_library_lists_every_member_of_the_struct_in_order():
    members = struct_members()
    assert len(members) >= 14
    assert library_names() == members


def test_view_is_made_from_the_library_s_table():
    assert list(sundisk.View._fields) == library_names()
    for name, unit, meaning in _sundisk.view_fields():
        assert meaning and meaning[0].upper() + meaning[1:] in sundisk.View.__doc__, name
        # The unit is in the name, as in every face.
        assert unit == "" or name.endswith(
            {"m/s": "_m_s", "deg": "_deg", "au": "_au", "arcsec": "_arcsec", "s": "_s",
             "m": "_m"}[unit]), name


def test_the_types_checkers_see_are_the_library_s_fields():
    assert typed_view_fields() == library_names()


def test_observe_fills_every_field_from_its_member():
    o = sundisk.observe("2024-04-08T18:17Z", lon=10.0, lat=45.0, alt=100.0, model="iau")
    # The Earth's centre sits at the ITRS origin and at Stonyhurst 0.
    assert (o.earth.itrs_x_m, o.earth.itrs_y_m, o.earth.itrs_z_m, o.earth.hgln_deg) == (0, 0, 0, 0)
    r = (o.site.itrs_x_m ** 2 + o.site.itrs_y_m ** 2 + o.site.itrs_z_m ** 2) ** 0.5
    assert 6.36e6 < r < 6.38e6
    # Longitude 10 deg east: x and y in that ratio, z for latitude 45.
    assert abs(o.site.itrs_y_m / o.site.itrs_x_m - 0.17632698) < 1e-6
    assert 4.4e6 < o.site.itrs_z_m < 4.5e6
    # The Stonyhurst angle is geometric; iau's L0 is retarded by the light
    # time, which the two viewers' times differ by some ms: 3e-7 deg.
    assert abs(o.site.hgln_deg - (o.site.l0_deg - o.earth.l0_deg)) < 1e-6
    assert o.site.hgln_deg != 0
    # Light times differ as the distances do (DE405's au, km).
    au_light_s = 149597870.691 / 299792.458
    assert abs((o.site.light_time_s - o.earth.light_time_s)
               - (o.site.dist_au - o.earth.dist_au) * au_light_s) < 1e-6


def test_an_observation_pickles_as_itself():
    o = sundisk.observe(["2024-04-08T18:17Z", "2024-04-09T00:00Z"])
    back = pickle.loads(pickle.dumps(o))
    assert type(back.site) is sundisk.View and back.site._fields == o.site._fields
    assert all(np.array_equal(a, b) for a, b in zip(back.site, o.site))
