"""Run by pip_install_test.sh with the interpreter of a fresh virtual
environment that pip installed sundisk into: the module there is the one
installed, finds the table shipped in it, and gives what the program
prints, bit for bit.
Usage: pip_check.py PROGRAM TABLE VENV"""
import csv
import io
import os
import subprocess
import sys

import numpy as np

import sundisk

program, table, venv = sys.argv[1:4]
where = os.path.realpath(sundisk.__file__)
assert where.startswith(os.path.realpath(venv) + os.sep), f"not the installed module: {where}"

# Without SUNDISK_TABLE: the table inside the package.
os.environ.pop("SUNDISK_TABLE", None)
shipped = sundisk.default_table_path()
assert os.path.realpath(shipped).startswith(os.path.dirname(where) + os.sep), shipped
with sundisk.Table() as t:
    assert t.series == 405, t

os.environ["SUNDISK_TABLE"] = table
assert sundisk.default_table_path() == table
fields = list(sundisk.View._fields)
default = (sundisk.DEFAULT_LON_DEG, sundisk.DEFAULT_LAT_DEG, sundisk.DEFAULT_ALT_M)
for model, site_args, (lon, lat, alt) in (
        ("classic", [], default),
        ("iau", ["-lon", "104.1", "-lat", "25.3S", "-alt", "0"], (104.1, -25.3, 0.0)),
        ("almanac", ["-lon", "-70.5", "-lat", "-30.25", "-alt", "2700"], (-70.5, -30.25, 2700.0))):
    args = [program, "2001-03-04T05:06:07Z", "-n", "40", "-step", "9d", "-model", model,
            *site_args, "-o", "csv"]
    r = subprocess.run(args, capture_output=True, text=True, check=True)
    reader = csv.DictReader(io.StringIO(r.stdout))
    rows = list(reader)
    columns = [c for c in reader.fieldnames
               if c not in ("time_utc", "viewpoint", "line", "input", "model", "table", "error",
                             "leap_expired")]
    assert set(columns) <= set(fields) and len(columns) >= 10, columns
    t = sundisk.parse_time("2001-03-04T05:06:07Z") + 9 * 86400.0 * np.arange(40)
    o = sundisk.observe(t, lon, lat, alt, model=model, time_format="tai")
    for w, view in ((0, o.earth), (1, o.site)):
        for c in columns:
            expected = np.array([float(row[c]) for row in rows[w::2]])
            assert np.array_equal(getattr(view, c), expected), (model, w, c)
# The same table through the shipped copy.
os.environ.pop("SUNDISK_TABLE")
again = sundisk.observe(t, lon, lat, alt, model=model, time_format="tai")
assert all(np.array_equal(a, b) for a, b in zip(again.site, o.site))
print("pip-installed module: the program's numbers, bit for bit")
