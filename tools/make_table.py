#!/usr/bin/python3
"""Write a JPL planetary ephemeris table in the export layout from one of
casacore's JPL ephemeris tables (DE405 or DE200 as Debian packages them).

The casacore table is read as data only: its rows (column MJD, the start of
each record, and column x, the record's coefficients without its two leading
dates), its keywords from DENUM on (the constants) and the Description of x
(the 13 coefficient triples).

    make_table.py --source DIR --out PATH [--byte-order native|swapped|little|big]
                  [--start JED --stop JED]
"""

import argparse
import os
import struct
import sys
import tempfile

import casacore.tables

MJD_TO_JED = 2400000.5
NAMES = 400  # names and values the layout always holds
HEADER_BYTES = 2856
# doubles per record by series
COEFFS = {200: 826, 403: 1018, 404: 728, 405: 1018, 406: 728}
MONTHS = "JAN FEB MAR APR MAY JUN JUL AUG SEP OCT NOV DEC".split()


def calendar(jed):
    """Gregorian calendar date and time of day of a Julian date."""
    day = jed + 0.5
    j = int(day // 1)
    seconds = round((day - j) * 86400.0)
    if seconds >= 86400:
        j, seconds = j + 1, seconds - 86400
    # Fliegel and Van Flandern, valid for every Gregorian date of the data
    l = j + 68569
    n = 4 * l // 146097
    l = l - (146097 * n + 3) // 4
    i = 4000 * (l + 1) // 1461001
    l = l - 1461 * i // 4 + 31
    m = 80 * l // 2447
    d = l - 2447 * m // 80
    l = m // 11
    m = m + 2 - 12 * l
    y = 100 * (n - 49) + i + l
    return y, m, d, seconds // 3600, seconds // 60 % 60, seconds % 60


def epoch_title(label, jed):
    y, m, d, hh, mm, ss = calendar(jed)
    return "%s JED=%11.1f %4d %s %02d %02d:%02d:%02d" % (
        label, jed, y, MONTHS[m - 1], d, hh, mm, ss)


def text(s, size):
    b = s.encode("ascii")
    if len(b) > size:
        sys.exit("make_table: %r does not fit %d bytes" % (s, size))
    return b.ljust(size, b" ")


def byte_order(choice):
    if choice == "little":
        return "<"
    if choice == "big":
        return ">"
    native = "<" if sys.byteorder == "little" else ">"
    if choice == "native":
        return native
    return ">" if native == "<" else "<"


def read_source(path):
    t = casacore.tables.table(path, ack=False)
    try:
        keywords = t.getkeywords()
        names = list(keywords)
        constants = [(k, float(keywords[k])) for k in names[names.index("DENUM"):]]
        description = [int(v) for v in t.getcolkeywords("x")["Description"]]
        mjd = [float(v) for v in t.getcol("MJD")]
        x = t.getcol("x")
        step = float(keywords["dMJD"])
    finally:
        t.close()
    # Description: 3 rows of 13 (firsts, coefficients, sub-intervals).
    ipt = [[description[row * 13 + i] for row in range(3)] for i in range(13)]
    return constants, ipt, mjd, x, step


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--source", required=True, help="casacore table directory")
    ap.add_argument("--out", required=True, help="table to write")
    ap.add_argument("--byte-order", default="native",
                    choices=["native", "swapped", "little", "big"])
    ap.add_argument("--start", type=float, help="first Julian date to cover")
    ap.add_argument("--stop", type=float, help="last Julian date to cover")
    args = ap.parse_args()

    constants, ipt, mjd, x, step = read_source(args.source)
    values = dict(constants)
    series = int(values["DENUM"])
    lunar = int(values.get("LENUM", series))
    if series not in COEFFS:
        sys.exit("make_table: unknown series %d in %s" % (series, args.source))
    coeffs = COEFFS[series]
    recsize = 8 * coeffs
    if x.shape[1] < coeffs - 2:
        sys.exit("make_table: records of %s hold %d values, %d needed"
                 % (args.source, x.shape[1], coeffs - 2))
    if len(constants) > NAMES:
        sys.exit("make_table: %d constants, at most %d" % (len(constants), NAMES))

    starts = [m + MJD_TO_JED for m in mjd]
    for a, b in zip(starts, starts[1:]):
        if b - a != step:
            sys.exit("make_table: records of %s are not %g days apart" % (args.source, step))
    first, last = 0, len(starts)
    lo = starts[0] if args.start is None else args.start
    hi = starts[-1] + step if args.stop is None else args.stop
    if not starts[0] <= lo <= hi <= starts[-1] + step:
        sys.exit("make_table: span %.1f to %.1f not within %.1f to %.1f"
                 % (lo, hi, starts[0], starts[-1] + step))
    # whole records covering [lo, hi]
    while first + 1 < last and starts[first] + step <= lo:
        first += 1
    while last - 1 > first and starts[last - 1] >= hi:
        last -= 1
    tstart, tstop = starts[first], starts[last - 1] + step

    o = byte_order(args.byte_order)
    head = bytearray()
    head += text("JPL Planetary Ephemeris DE%d/LE%d" % (series, lunar), 84)
    head += text(epoch_title("Start Epoch:", tstart), 84)
    head += text(epoch_title("Final Epoch:", tstop), 84)
    for i in range(NAMES):
        head += text(constants[i][0] if i < len(constants) else "", 6)
    head += struct.pack(o + "3d", tstart, tstop, step)
    head += struct.pack(o + "i", len(constants))
    head += struct.pack(o + "2d", values["AU"], values["EMRAT"])
    for triple in ipt[:12]:
        head += struct.pack(o + "3i", *triple)
    head += struct.pack(o + "i", series)
    head += struct.pack(o + "3i", *ipt[12])
    assert len(head) == HEADER_BYTES
    head += bytes(recsize - len(head))

    record1 = struct.pack(o + "%dd" % NAMES,
                          *[constants[i][1] if i < len(constants) else 0.0
                            for i in range(NAMES)])
    record1 += bytes(recsize - len(record1))

    out_dir = os.path.dirname(os.path.abspath(args.out))
    os.makedirs(out_dir, exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=out_dir, prefix=".make_table.")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(head)
            f.write(record1)
            pack = struct.Struct(o + "%dd" % coeffs).pack
            for k in range(first, last):
                row = [float(v) for v in x[k][:coeffs - 2]]
                f.write(pack(starts[k], starts[k] + step, *row))
        os.chmod(tmp, 0o644)
        os.replace(tmp, args.out)
    except BaseException:
        os.unlink(tmp)
        raise


if __name__ == "__main__":
    main()
