"""Where the Sun stands, for solar observers.

For instants and an observing site, the Sun-viewer distance, the
heliographic longitude L0 and latitude B0 of the disk centre, the viewer's
velocity relative to the Sun, the Carrington number, the position angle P,
the apparent radius and the light time, seen from the Earth's centre and
from the site; read from JPL ephemeris tables.

Conventions
-----------
Epoch time
    Seconds on the TAI scale since 1977-01-01 00:00:00 TAI (Julian date
    2443144.5): the float every function returns for an instant, and what a
    float given as an instant means.
Times in
    ``numpy.datetime64`` (UTC, as numpy counts it: every day 86400 s; the
    library adds the leap seconds), ``datetime.datetime`` (naive: UTC; aware:
    converted), strings in any notation the program reads, floats (epoch
    time) and ``astropy.time.Time`` (read through its TAI two-part Julian
    date), or arrays of any of them.
Sites
    Longitude east positive and geodetic latitude north positive, degrees;
    altitude in metres.  Within -360..360, -90..90 and -12000..1e8.
Models
    ``"classic"`` (prime meridian 84.1 deg at J2000, geometric directions,
    a rigidly rotating Earth), ``"iau"`` (IAU 2015 meridian, light time from
    the nearest point of the solar surface, WGS84 site with IAU 2006/2000A
    and the Earth rotation angle) and ``"almanac"`` (iau with annual
    aberration).  P and the apparent radius are the same in every model.

Errors
------
ValueError
    A text that is not a date, a site outside its ranges, an unknown model
    or body, an instant that is not finite.
OSError
    A table that cannot be opened or is not a table.
EphemerisError
    A subclass of RuntimeError: a table could not give a state (the instant
    lies outside its span, or the table is damaged).

Every message is the library's where the library has one.  Nothing is
printed.
"""
from __future__ import annotations

import datetime as _dt
import enum as _enum
import os as _os
import threading as _threading
from typing import Any, NamedTuple, Union

import numpy as _np
import numpy.typing as _npt

from . import _config
from . import _sundisk
from ._sundisk import EphemerisError

EphemerisError.__module__ = __name__

__version__ = _config.version

__all__ = [
    "Body",
    "EphemerisError",
    "Observation",
    "Table",
    "View",
    "carrington_time",
    "default_table_path",
    "format_time",
    "observe",
    "parse_time",
    "to_datetime64",
    "to_epoch",
]

#: Julian date of the epoch, 1977-01-01 00:00:00 TAI.
EPOCH_JD = 2443144.5
#: The default site: longitude, latitude (degrees) and altitude (metres).
DEFAULT_LON_DEG = -118.0577
DEFAULT_LAT_DEG = 34.2241
DEFAULT_ALT_M = 1742.0
#: The IAU 2015 nominal solar radius, km.
NOMINAL_RSUN_KM = 695700.0

_MODELS = {"classic": 0, "iau": 1, "almanac": 2}
_SECONDS_PER_DAY = 86400.0

# datetime64 units as ticks of num/den seconds; coarser calendar units go
# through days, finer ones through nanoseconds.
_UNITS = {"D": (86400, 1), "h": (3600, 1), "m": (60, 1), "s": (1, 1), "ms": (1, 10**3),
          "us": (1, 10**6), "ns": (1, 10**9)}

ArrayLike = _npt.ArrayLike
#: Instants in any form :func:`to_epoch` reads.
Times = Any
#: A float for scalar inputs, else an array of float64.
Values = Union[float, "_npt.NDArray[_np.float64]"]
TableLike = Union["Table", str, "_os.PathLike[str]", None]


class Body(_enum.IntEnum):
    """Body numbers of :meth:`Table.state`: targets 1 to 15, centres 1 to 13."""

    MERCURY = 1
    VENUS = 2
    EARTH = 3
    MARS = 4
    JUPITER = 5
    SATURN = 6
    URANUS = 7
    NEPTUNE = 8
    PLUTO = 9
    MOON = 10
    SUN = 11
    SOLAR_SYSTEM_BARYCENTRE = 12
    EARTH_MOON_BARYCENTRE = 13
    NUTATIONS = 14
    LIBRATIONS = 15


class View(NamedTuple):
    """The solar disk centre as one viewer sees it; arrays of one shape.

    Attributes
    ----------
    dist_au : ndarray
        Sun-viewer distance, au.
    l0_deg : ndarray
        Heliographic (Carrington) longitude of the disk centre, (0, 360].
    b0_deg : ndarray
        Heliographic latitude of the disk centre, degrees.
    vr_m_s : ndarray
        Viewer's velocity away from the Sun, m/s.
    vn_m_s : ndarray
        Viewer's velocity toward solar north (increasing B0), m/s.
    vw_m_s : ndarray
        Viewer's velocity toward increasing solar longitude (west), m/s.
    carrington : ndarray
        Carrington rotation number; its fraction is 1 - L0/360.
    p_deg : ndarray
        Position angle of the Sun's north pole, east of the north of the
        true equator of date, degrees.
    radius_arcsec : ndarray
        Apparent angular radius, arcsec.
    light_time_s : ndarray
        Light time from the nearest point of the solar surface, s.
    """

    dist_au: Values
    l0_deg: Values
    b0_deg: Values
    vr_m_s: Values
    vn_m_s: Values
    vw_m_s: Values
    carrington: Values
    p_deg: Values
    radius_arcsec: Values
    light_time_s: Values


class Observation(NamedTuple):
    """What :func:`observe` returns.

    Attributes
    ----------
    epoch_s : ndarray or float
        The instants, epoch time (TAI seconds since 1977-01-01 TAI).
    earth : View
        The view from the Earth's centre.
    site : View
        The view from the site.
    """

    epoch_s: Values
    earth: View
    site: View


# ---- Tables ------------------------------------------------------------------


def default_table_path() -> str:
    """The table used when none is named.

    Returns
    -------
    str
        ``SUNDISK_TABLE`` when it is set and not empty (read at each call);
        else ``share/sundisk/unxp2000.405`` at its place relative to this
        package (the build tree and every installation keep it there); else
        the library's own default.
    """
    named = _os.environ.get("SUNDISK_TABLE")
    if named:
        return named
    here = _os.path.dirname(_os.path.realpath(__file__))
    beside = _os.path.normpath(_os.path.join(here, _config.table_from_package))
    if _os.path.isfile(beside):
        return beside
    return _sundisk.library_default_table()


class Table:
    """An open JPL ephemeris table.

    Parameters
    ----------
    path : str or os.PathLike, optional
        The table: a JPL export-layout file (DE200, DE403, DE404, DE405 or
        DE406, either byte order), or ``"builtin"`` for ERFA's analytic
        Earth (1600 to 2500).  None: :func:`default_table_path`.

    Raises
    ------
    OSError
        The file cannot be opened or is not a table (the library's message).

    Notes
    -----
    Each Table has a lock: calls on one Table from several threads run one
    at a time, calls on separate Tables run in parallel (the GIL is released
    while they compute).  Use it as a context manager, or call
    :meth:`close`.
    """

    def __init__(self, path: Union[str, "_os.PathLike[str]", None] = None) -> None:
        self._table = _sundisk.Table(default_table_path() if path is None else _os.fspath(path))

    @property
    def path(self) -> str:
        """The path the table was opened with."""
        return self._table.path

    @property
    def span(self) -> tuple[float, float]:
        """First and last Julian dates the table covers (TDB)."""
        return self._table.span

    @property
    def series(self) -> int:
        """The series number (200, 403, 404, 405 or 406; 0 for ``"builtin"``)."""
        return self._table.series

    @property
    def closed(self) -> bool:
        """Whether the table has been closed."""
        return self._table.closed

    def close(self) -> None:
        """Close the table; a computation running on it ends first."""
        self._table.close()

    def __enter__(self) -> "Table":
        """The table itself, closed when the block ends."""
        return self

    def __exit__(self, *exc: object) -> None:
        """Close the table."""
        self.close()

    def __repr__(self) -> str:
        """The path, the series and the span, or that the table is closed."""
        if self.closed:
            state = "closed"
        else:
            name = f"DE{self.series}" if self.series else "analytic"
            state = f"{name} JD {self.span[0]} to {self.span[1]}"
        return f"sundisk.Table({self.path!r}) [{state}]"

    def state(self, target: Union[int, str], centre: Union[int, str], jd: ArrayLike,
              km: bool = False) -> "_npt.NDArray[_np.float64]":
        """State of one body relative to another, or nutations or librations.

        Parameters
        ----------
        target : int, str or Body
            Body number 1 to 15 or its name (``"earth"``, ``"sun"``, ...).
        centre : int, str or Body
            Body number 1 to 13 or its name; not used with NUTATIONS and
            LIBRATIONS.
        jd : array_like of float
            Julian dates on the table's scale (TDB).
        km : bool, optional
            Kilometres and km/s instead of au and au/day.

        Returns
        -------
        ndarray
            Shape ``jd.shape + (6,)``: position x, y, z and velocity of the
            target less those of the centre, in the table's equatorial frame
            (for nutations: the two angles, their rates and two zeros; for
            librations: three angles and their rates).

        Raises
        ------
        ValueError
            An unknown body.
        EphemerisError
            A date outside the table, or what the table lacks.
        """
        t = _body(target, "target", 15)
        c = 0 if t in (Body.NUTATIONS, Body.LIBRATIONS) else _body(centre, "centre", 13)
        dates = _np.asarray(jd, dtype=float)
        out = _sundisk.state(self._table, int(t), int(c), bool(km), dates.reshape(-1))
        return out.reshape(dates.shape + (6,))


def _body(value: Union[int, str], what: str, highest: int) -> Body:
    if isinstance(value, str):
        try:
            b = Body[value.strip().upper().replace(" ", "_").replace("-", "_")]
        except KeyError:
            raise ValueError(f"{what}: {value!r} is not a body name") from None
    elif isinstance(value, (int, _np.integer)) and not isinstance(value, bool):
        if not 1 <= value <= 15:
            raise ValueError(f"{what}: {value} is not within 1 to {highest}")
        b = Body(int(value))
    else:
        raise ValueError(f"{what}: {value!r} is not a body number or name")
    if b > highest:
        raise ValueError(f"{what}: {b.name.lower()} ({int(b)}) is not within 1 to {highest}")
    return b


_defaults_lock = _threading.Lock()
_defaults: dict[str, Table] = {}


def _default_table() -> Table:
    # One shared table per default path; its lock serialises its callers.
    path = default_table_path()
    with _defaults_lock:
        t = _defaults.get(path)
        if t is None:
            t = _defaults[path] = Table(path)
        return t


class _Using:
    """The Table a call reads: the given one, a path opened for the call, or
    the shared default."""

    def __init__(self, table: TableLike) -> None:
        self._own = None
        if table is None:
            self.table = _default_table()
        elif isinstance(table, Table):
            self.table = table
        else:
            self.table = self._own = Table(table)

    def __enter__(self) -> Table:
        return self.table

    def __exit__(self, *exc: object) -> None:
        if self._own is not None:
            self._own.close()


def _model(model: str) -> int:
    try:
        return _MODELS[model.lower()]
    except (AttributeError, KeyError):
        raise ValueError(f"model: {model!r} is not classic, iau or almanac") from None


# ---- Times -------------------------------------------------------------------


def parse_time(text: Union[str, ArrayLike]) -> Values:
    """Read date-time texts into epoch times.

    Parameters
    ----------
    text : str or array_like of str
        Any notation the program reads: ``"2024.04.08_18:17:05.25_UT"``,
        ``"2010.01.01.5"``, ``"JD_2451545.0"``, ``"MJD_51544.5_UT"``, ...

    Returns
    -------
    float or ndarray
        Epoch time (TAI seconds since 1977-01-01 TAI), a float for a str.

    Raises
    ------
    ValueError
        A text that is not a date, with the library's reason.
    """
    if isinstance(text, (str, bytes)):
        return float(_sundisk.parse_times([_text(text)])[0])
    a = _np.asarray(text)
    if a.dtype.kind not in "USO":
        raise TypeError(f"parse_time reads texts, not {a.dtype}")
    flat = [_text(x) for x in a.reshape(-1).tolist()]
    return _sundisk.parse_times(flat).reshape(a.shape)


def _text(x: object) -> str:
    if isinstance(x, bytes):
        return x.decode("utf-8", "replace")
    if isinstance(x, str):
        return x
    raise TypeError(f"parse_time reads texts, not {type(x).__name__}")


def format_time(t: Times, zone: str = "UTC", precision: int = 3) -> Any:
    """Write instants as date-time texts on a zone's clock.

    Parameters
    ----------
    t : times
        Instants in any form :func:`to_epoch` reads.
    zone : str, optional
        A zone (``"UTC"``, ``"PST"``, ``"+0530"``, ...) or a scale (``"TAI"``,
        ``"TT"``, ``"GPS"``).
    precision : int, optional
        Decimals of the seconds; 0 whole seconds; negative: no seconds,
        rounded to the minute.

    Returns
    -------
    str or ndarray of str
        ``'YYYY.MM.DD_hh:mm:ss.sss_ZONE'``; a leap second reads ``:60``.

    Raises
    ------
    ValueError
        An instant that is not finite or lies outside the years -999999 to
        999999.
    """
    e = to_epoch(t)
    a = _np.asarray(e, dtype=float)
    texts = _sundisk.format_times(a.reshape(-1), str(zone), int(precision))
    if a.ndim == 0:
        return texts[0]
    return _np.array(texts, dtype=str).reshape(a.shape)


def to_datetime64(t: Times) -> Any:
    """Instants as ``numpy.datetime64[ns]`` in UTC.

    Parameters
    ----------
    t : times
        Instants in any form :func:`to_epoch` reads (epoch times as floats).

    Returns
    -------
    numpy.datetime64 or ndarray of datetime64[ns]
        numpy has no leap seconds: an instant inside an inserted second
        reads as the second before it (23:59:59.x), as the library's UTC
        clock repeats it.

    Raises
    ------
    ValueError
        An instant outside datetime64[ns] (1677 to 2262) or not finite.
    """
    a = _np.asarray(to_epoch(t), dtype=float)
    ticks = _sundisk.datetime64_from_epoch(a.reshape(-1)).view("M8[ns]").reshape(a.shape)
    return ticks[()] if a.ndim == 0 else ticks


def to_epoch(times: Times) -> Values:
    """Epoch times of instants given in any supported form.

    Parameters
    ----------
    times : scalar or array_like
        ``numpy.datetime64`` (UTC without leap seconds, as numpy counts);
        ``datetime.datetime`` (naive: UTC; aware: converted) or
        ``datetime.date`` (its 00:00 UTC); ``str`` in any notation of
        :func:`parse_time`; ``float`` or ``int`` (already epoch times);
        ``astropy.time.Time`` (its TAI two-part Julian date); or arrays and
        sequences of these.

    Returns
    -------
    float or ndarray of float
        Epoch time (TAI seconds since 1977-01-01 TAI); a float for a scalar.

    Raises
    ------
    ValueError
        A text that is not a date, NaT, a day beyond the calendar.
    TypeError
        Something that is no instant.
    """
    if _is_astropy_time(times):
        return _from_astropy(times)
    if isinstance(times, (str, bytes)):
        return parse_time(times)
    if isinstance(times, (_dt.datetime, _dt.date)):
        return float(_from_datetime64(_np.asarray(_naive_utc(times)))[()])
    # A list's items keep their types: numpy would turn [1.5e9, "2024.04.08"]
    # into two texts.
    a = _np.array(times, dtype=object) if isinstance(times, (list, tuple)) else _np.asarray(times)
    kind = a.dtype.kind
    if kind == "M":
        out = _from_datetime64(a)
    elif kind in "US":
        out = parse_time(a)
    elif kind in "fiu":
        out = a.astype(float)
    elif kind == "O":
        out = _from_objects(a)
    else:
        raise TypeError(f"cannot read {a.dtype} as instants")
    return float(out) if _np.ndim(out) == 0 else out


def _from_objects(a: _np.ndarray) -> _np.ndarray:
    items = a.reshape(-1).tolist()
    if items and all(type(x) is str for x in items):
        out = _sundisk.parse_times(items)
    elif items and all(type(x) in (float, int) for x in items):
        out = _np.array(items, dtype=float)
    elif items and all(isinstance(x, _dt.datetime) for x in items):
        out = _from_datetime64(_np.array([_naive_utc(x) for x in items], dtype="M8[us]"))
    else:
        out = _np.array([_scalar_epoch(x) for x in items], dtype=float)
    return out.reshape(a.shape)


def _is_astropy_time(x: object) -> bool:
    # Without importing astropy: its Time classes live in astropy.time.
    return any(c.__module__.startswith("astropy.time") and c.__name__ == "Time"
               for c in type(x).__mro__)


def _from_astropy(t: Any) -> Any:
    tai = t.tai
    jd1 = _np.asarray(tai.jd1, dtype=float)
    jd2 = _np.asarray(tai.jd2, dtype=float)
    # jd1 holds whole (or half) days: its difference and product are exact.
    out = (jd1 - EPOCH_JD) * _SECONDS_PER_DAY + jd2 * _SECONDS_PER_DAY
    return float(out) if out.ndim == 0 else out


def _naive_utc(d: Union[_dt.datetime, _dt.date]) -> _np.datetime64:
    if isinstance(d, _dt.datetime):
        if d.tzinfo is not None and d.utcoffset() is not None:
            d = d.astimezone(_dt.timezone.utc).replace(tzinfo=None)
        return _np.datetime64(d.replace(tzinfo=None), "us")
    return _np.datetime64(d, "D")


def _scalar_epoch(x: object) -> float:
    # One element of an object array: an instant of any form but an array.
    if isinstance(x, bool):
        raise TypeError("a bool is no instant")
    if isinstance(x, (int, float, _np.integer, _np.floating)):
        return float(x)
    if isinstance(x, (str, bytes, _dt.date, _np.datetime64)) or _is_astropy_time(x):
        e = to_epoch(x)
        if _np.ndim(e) == 0:
            return float(e)
    raise TypeError(f"cannot read {type(x).__name__} {x!r} as an instant")


def _from_datetime64(a: _np.ndarray) -> _np.ndarray:
    unit, count = _np.datetime_data(a.dtype)
    if unit in ("Y", "M", "W"):
        a, unit, count = a.astype("M8[D]"), "D", 1
    elif unit in ("ps", "fs", "as"):
        a, unit, count = a.astype("M8[ns]"), "ns", 1
    elif unit == "generic":
        if _np.all(_np.isnat(a)):
            raise ValueError("NaT is not an instant")
        raise ValueError("datetime64 without a unit")
    if count != 1:
        a, count = a.astype(f"M8[{unit}]"), 1
    num, den = _UNITS[unit]
    ticks = _np.ascontiguousarray(a).view("i8")
    return _sundisk.epoch_from_datetime64(ticks.reshape(-1), num, den).reshape(a.shape)


# ---- Observing ---------------------------------------------------------------


def _check_range(name: str, a: _np.ndarray, low: float, high: float, unit: str) -> None:
    bad = ~((a >= low) & (a <= high))
    if bad.any():
        where = _np.unravel_index(int(_np.flatnonzero(bad)[0]), a.shape) if a.ndim else ()
        at = f"{name}[{', '.join(map(str, where))}]" if where else name
        raise ValueError(f"{at}: {a[where]:g} is outside {low:g} to {high:g}{unit}")


def observe(times: Times, lon: ArrayLike = DEFAULT_LON_DEG, lat: ArrayLike = DEFAULT_LAT_DEG,
            alt: ArrayLike = DEFAULT_ALT_M, *,
            table: TableLike = None, model: str = "classic",
            rsun_km: float = NOMINAL_RSUN_KM, threads: int = 1) -> Observation:
    """The solar disk centre seen from the Earth's centre and from a site.

    Parameters
    ----------
    times : times
        Instants in any form :func:`to_epoch` reads.
    lon, lat : array_like of float, optional
        Site longitude (east positive, -360 to 360) and geodetic latitude
        (north positive, -90 to 90), degrees.  Default: -118.0577, 34.2241.
    alt : array_like of float, optional
        Site altitude, metres, -12000 to 1e8.  Default 1742.
    table : Table, str or os.PathLike, optional
        The ephemeris table, or a path opened for this call.  None: a shared
        Table of :func:`default_table_path` (calls on it from several
        threads run one at a time; give each thread its own Table to run
        them in parallel).
    model : {"classic", "iau", "almanac"}, optional
        The conventions of L0, B0, the Carrington number and the site.
    rsun_km : float, optional
        The Sun's radius for the apparent radius, P and the light time, km.
    threads : int, optional
        Threads to share the instants among, each with a handle of its own
        on the table's file; 0: one per core.  The numbers are the same for
        every count.

    Returns
    -------
    Observation
        ``epoch_s`` and the views ``earth`` and ``site``, each quantity an
        array of the shape times, lon, lat and alt broadcast to (numpy
        rules); float scalars when all of them are scalars.

    Raises
    ------
    ValueError
        A site outside its ranges, a time that is no date or not finite, an
        unknown model, a radius that is not positive.
    EphemerisError
        An instant outside the table's span (the library's message).
    OSError
        A table path that cannot be opened.

    Examples
    --------
    >>> import sundisk
    >>> o = sundisk.observe("2024.04.08_18:17")
    >>> round(float(o.earth.l0_deg), 5)
    6.26559
    """
    t = _np.asarray(to_epoch(times), dtype=float)
    lo, la, al = (_np.asarray(v, dtype=float) for v in (lon, lat, alt))
    m = _model(model)
    if not (_np.isfinite(rsun_km) and rsun_km > 0):
        raise ValueError(f"rsun_km: {rsun_km!r} is not a positive radius")
    shape = _np.broadcast_shapes(t.shape, lo.shape, la.shape, al.shape)
    _check_range("lon", lo, -360.0, 360.0, " degrees")
    _check_range("lat", la, -90.0, 90.0, " degrees")
    _check_range("alt", al, -12000.0, 1e8, " m")
    if not _np.isfinite(t).all():
        raise ValueError("times: an instant is not finite")
    flat = [_np.broadcast_to(v, shape).reshape(-1) for v in (t, lo, la, al)]
    if not (isinstance(threads, (int, _np.integer)) and threads >= 0):
        raise ValueError(f"threads: {threads!r} is not a count of threads (0: one per core)")
    with _Using(table) as tab:
        out = _observe_split(tab, flat, m, float(rsun_km), int(threads))
    out = out.reshape((2, len(View._fields)) + shape)
    if not shape:
        views = [View(*(float(x) for x in out[w])) for w in (0, 1)]
        return Observation(float(t), *views)
    views = [View(*out[w]) for w in (0, 1)]
    return Observation(_np.broadcast_to(t, shape).copy(), *views)


# Fewer instants than this per thread cost more to hand out than to compute.
_MIN_PER_THREAD = 2000


def _observe_split(tab: Table, flat: list, model: int, rsun_km: float, threads: int) -> Any:
    n = flat[0].shape[0]
    k = min(threads or (_os.cpu_count() or 1), max(1, n // _MIN_PER_THREAD))
    if k <= 1:
        return _sundisk.observe(tab._table, *flat, model, rsun_km)
    from concurrent.futures import ThreadPoolExecutor

    bounds = [n * j // k for j in range(k + 1)]
    extra = []
    try:
        extra = [Table(tab.path) for _ in range(k - 1)]
        handles = [tab] + extra

        def chunk(j: int) -> Any:
            part = [v[bounds[j]:bounds[j + 1]] for v in flat]
            return _sundisk.observe(handles[j]._table, *part, model, rsun_km)

        with ThreadPoolExecutor(max_workers=k) as pool:
            futures = [pool.submit(chunk, j) for j in range(k)]
            # The first failure in the order of the instants, as one thread has it.
            parts = [f.result() for f in futures]
    finally:
        for e in extra:
            e.close()
    return _np.concatenate(parts, axis=2)


def carrington_time(rotation: ArrayLike, model: str = "classic",
                    table: TableLike = None) -> Values:
    """When the Earth's centre's Carrington number reaches a value.

    Parameters
    ----------
    rotation : float or array_like of float
        Carrington rotation numbers, fractions allowed: N.0 is the start of
        rotation N, when longitude 0 (360) crosses the disk centre; the
        fraction is 1 - L0/360.
    model : {"classic", "iau", "almanac"}, optional
    table : Table, str or os.PathLike, optional
        As for :func:`observe`.

    Returns
    -------
    float or ndarray
        Epoch times of the crossings, to better than a millisecond (see
        :func:`to_datetime64` and :func:`format_time`).

    Raises
    ------
    EphemerisError
        A rotation outside the table's span (the span is named).
    """
    r = _np.asarray(rotation, dtype=float)
    m = _model(model)
    with _Using(table) as tab:
        out = _sundisk.carrington_times(tab._table, r.reshape(-1), m).reshape(r.shape)
    return float(out) if r.ndim == 0 else out
