#!/usr/bin/env python3
"""Writes the trajectory fixtures of tests/data/trajectory/: Keplerian
orbits sampled at a cadence, as a CCSDS OEM (KVN) and as a CSV table, so
that tests/solar_trajectory_test.cpp can hold the interpolated states
against the same orbits computed exactly.

    python3 tools/make_trajectory_fixtures.py [OUTDIR]

Nothing here is an agency's file: the elements are made up to resemble
Parker Solar Probe's last orbit and a body on a 1-au circle.
"""
import math
import sys
from pathlib import Path

MU_SUN = 1.32712440018e11  # km^3/s^2
KM_PER_AU = 149597870.7
# Each orbit is timed in seconds of the file's own time scale from
# 2019-01-01T00:00:00 on that scale.


def kepler(a, e, inc, node, peri, dt):
    """Position (km) and velocity (km/s) dt seconds after the pericentre."""
    n = math.sqrt(MU_SUN / a**3)
    m = math.remainder(n * dt, 2 * math.pi)
    big_e = m if e < 0.8 else math.pi
    for _ in range(60):
        step = (big_e - e * math.sin(big_e) - m) / (1 - e * math.cos(big_e))
        big_e -= step
        if abs(step) < 1e-15:
            break
    c, s, b = math.cos(big_e), math.sin(big_e), math.sqrt(1 - e * e)
    edot = n / (1 - e * c)
    p = (a * (c - e), a * b * s)
    v = (-a * s * edot, a * b * c * edot)
    cw, sw, cn, sn = math.cos(peri), math.sin(peri), math.cos(node), math.sin(node)
    ci, si = math.cos(inc), math.sin(inc)
    px = (cn * cw - sn * sw * ci, sn * cw + cn * sw * ci, sw * si)
    qx = (-cn * sw - sn * cw * ci, -sn * sw + cn * cw * ci, cw * si)
    return ([p[0] * px[k] + p[1] * qx[k] for k in range(3)],
            [v[0] * px[k] + v[1] * qx[k] for k in range(3)])


def stamp(seconds):
    """2019-01-01T00:00:00 plus whole seconds, as YYYY-DDDThh:mm:ss."""
    day, rest = divmod(int(seconds), 86400)
    return "2019-%03dT%02d:%02d:%02d" % (day + 1, rest // 3600, rest // 60 % 60, rest % 60)


def psp_oem():
    rp, ra = 0.046 * KM_PER_AU, 0.73 * KM_PER_AU
    a, e = (rp + ra) / 2, (ra - rp) / (ra + rp)
    inc, node, peri = math.radians(3.4), 0.5, 1.0
    t_peri = 86400.0  # the pericentre a day after the first epoch
    lines = ["CCSDS_OEM_VERS = 2.0",
             "COMMENT Made by tools/make_trajectory_fixtures.py: a Keplerian orbit",
             "CREATION_DATE = 2019-001T00:00:00",
             "ORIGINATOR = SUNDISK TESTS", ""]
    # Two segments, hourly, with a gap of 2 h between them.
    for first, last in ((0, 86400), (86400 + 7200, 2 * 86400)):
        lines += ["META_START",
                  "OBJECT_NAME = PSP-LIKE",
                  "OBJECT_ID = 2018-065A",
                  "CENTER_NAME = SUN",
                  "REF_FRAME = ICRF",
                  "TIME_SYSTEM = TDB",
                  "START_TIME = " + stamp(first),
                  "STOP_TIME = " + stamp(last),
                  "INTERPOLATION = HERMITE",
                  "INTERPOLATION_DEGREE = 7",
                  "META_STOP", "",
                  "COMMENT epoch x y z vx vy vz (km, km/s)"]
        for t in range(first, last + 1, 3600):
            r, v = kepler(a, e, inc, node, peri, t - t_peri)
            lines.append(stamp(t) + " " + " ".join("%.17g" % x for x in r + v))
        lines += ["", "COVARIANCE_START", "EPOCH = " + stamp(first), "COV_REF_FRAME = RTN",
                  "1.0", "0.0 1.0", "0.0 0.0 1.0", "0.0 0.0 0.0 1.0",
                  "0.0 0.0 0.0 0.0 1.0", "0.0 0.0 0.0 0.0 0.0 1.0", "COVARIANCE_STOP", ""]
    return "\n".join(lines) + "\n"


def circle_csv():
    lines = ["# A body on a 1-au circle in the ecliptic, made by",
             "# tools/make_trajectory_fixtures.py",
             "# frame: hae", "# units: au, au/day",
             "time,x,y,z,vx,vy,vz,comment"]
    a = KM_PER_AU
    for day in range(0, 31):
        t = day * 86400.0
        r, v = kepler(a, 0.0, 0.0, 0.0, 0.0, t)
        au = [x / KM_PER_AU for x in r] + [x / KM_PER_AU * 86400 for x in v]
        lines.append("2019-01-%02dT00:00:00Z," % (day + 1) + ",".join("%.17g" % x for x in au) +
                     ',"day %d, quoted, with commas"' % day)
    return "\n".join(lines) + "\n"


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "tests/data/trajectory"
    out.mkdir(parents=True, exist_ok=True)
    (out / "psp_like.oem").write_text(psp_oem())
    (out / "circle_1au.csv").write_text(circle_csv())


if __name__ == "__main__":
    main()
