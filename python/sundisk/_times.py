"""Instants: every form read into epoch times, and written back out."""
from __future__ import annotations

import datetime as _dt
from typing import Any, Optional, Union

import numpy as _np
import numpy.typing as _npt

from . import _sundisk

#: Julian date of the epoch, 1977-01-01 00:00:00 TAI.
EPOCH_JD: float = _sundisk.EPOCH_JD

#: What ``time_format=`` may say a number counts.
TIME_FORMATS = ("unix", "jd", "mjd", "tai")
#: The scales of ``time_format='jd'`` and ``'mjd'``.
SCALES = tuple(_sundisk.SCALES)

_CHOICES = ("time_format='unix' (POSIX seconds), 'jd' or 'mjd' (Julian or modified Julian "
            "date, with scale='utc', 'tai', 'tt', 'tdb' or 'gps') or 'tai' (sundisk's epoch "
            "seconds: TAI since 1977-01-01)")
_MJD_ZERO_JD = 2400000.5

# datetime64 units as ticks of num/den seconds; coarser calendar units go
# through days, finer ones through nanoseconds.
_UNITS = {"D": (86400, 1), "h": (3600, 1), "m": (60, 1), "s": (1, 1), "ms": (1, 10**3),
          "us": (1, 10**6), "ns": (1, 10**9)}

ArrayLike = _npt.ArrayLike
#: Instants in any form :func:`to_epoch` reads.
Times = Any
#: A float for scalar inputs, else an array of float64.
Values = Union[float, "_npt.NDArray[_np.float64]"]


def _model_number(model: str) -> int:
    number = _sundisk.model_from_name(model) if isinstance(model, str) else None
    if number is None:
        names = _sundisk.model_names()
        raise ValueError(f"model: {model!r} is not {', '.join(names[:-1])} or {names[-1]}")
    return number


def reading(model: str) -> int:
    """The library's reading mode of a model's times: the classic model's
    whole-second UTC, or the precise models' UTC as it ran before 1972 and
    UT1 before 1960."""
    if _model_number(model) == _CLASSIC:
        return _sundisk.READ_CLASSIC
    return _sundisk.READ_MODERN


_CLASSIC = _sundisk.model_from_name("classic")


class _Numbers:
    """How numbers among the instants are read: checked once per call."""

    def __init__(self, time_format: Optional[str], scale: Optional[str],
                 mode: int = _sundisk.READ_CLASSIC) -> None:
        if time_format is not None and time_format not in TIME_FORMATS:
            raise ValueError(f"time_format: {time_format!r} is not one of {_CHOICES}")
        if scale is not None and scale not in SCALES:
            raise ValueError(f"scale: {scale!r} is not one of {', '.join(SCALES)}")
        if time_format in ("jd", "mjd") and scale is None:
            # The program's JD_ notation is TT, astropy's jd UTC: no default
            # suits both.
            raise ValueError(f"time_format={time_format!r} needs scale= (one of "
                             f"{', '.join(SCALES)})")
        if time_format not in ("jd", "mjd") and scale is not None:
            raise ValueError("scale= goes with time_format='jd' or 'mjd' only")
        self.time_format = time_format
        self.scale = scale
        self.mode = mode

    def read(self, a: _np.ndarray, what: str) -> _np.ndarray:
        if self.time_format is None:
            raise ValueError(f"{what} given as an instant: say what it counts with "
                             f"{_CHOICES}")
        flat = _np.ascontiguousarray(a, dtype=float).reshape(-1)
        if self.time_format == "tai":
            out = flat.copy()
        elif self.time_format == "unix":
            out = _sundisk.epoch_from_unix(flat, self.mode)
        else:
            scale = _sundisk.SCALES[self.scale]
            if self.time_format == "jd":
                out = _sundisk.epoch_from_jd(flat, _np.zeros_like(flat), scale, self.mode)
            else:
                out = _sundisk.epoch_from_jd(_np.full_like(flat, _MJD_ZERO_JD), flat, scale,
                                             self.mode)
        return out.reshape(a.shape)


def parse_time(text: Union[str, ArrayLike], *, model: str = "classic") -> Values:
    """Read date-time texts into epoch times.

    Parameters
    ----------
    text : str or array_like of str
        Any notation the program reads: ``"2024-04-08T18:17:05.25Z"``,
        ``"2024.04.08_18:17:05.25_UT"``, ``"2010.01.01.5"``,
        ``"JD_2451545.0"``, ``"MJD_51544.5_UT"``, ...
    model : {"classic", "iau", "almanac"}, optional
        Whose reading of UTC and UT: the classic model's (whole-second UTC
        from 1960, UT before it read as TAI) or the precise models' (UTC
        with its fractional offsets and rates from 1960 to 1972, as ERFA
        and astropy read it; UT before 1960 as UT1 through the Delta T of
        Espenak & Meeus 2006), as the program reads its dates with
        ``-model``.  The same from 1972 on; TAI, TT, TDB and GPS texts
        never differ.

    Returns
    -------
    float or ndarray
        Epoch time (TAI seconds since 1977-01-01 TAI), a float for a str.

    Raises
    ------
    ValueError
        A text that is not a date, with the library's reason.
    TypeError
        Something that is not a text.
    """
    return _parse(text, reading(model))


def _parse(text: Union[str, ArrayLike], mode: int) -> Values:
    if isinstance(text, (str, bytes)):
        return float(_sundisk.parse_times([_text(text)], mode)[0])
    a = _np.asarray(text)
    if a.dtype.kind not in "USO":
        raise TypeError(f"parse_time reads texts, not {a.dtype}")
    flat = [_text(x) for x in a.reshape(-1).tolist()]
    return _sundisk.parse_times(flat, mode).reshape(a.shape)


def _text(x: object) -> str:
    if isinstance(x, bytes):
        return x.decode("utf-8", "replace")
    if isinstance(x, str):
        return x
    raise TypeError(f"parse_time reads texts, not {type(x).__name__}")


def format_time(t: Times, zone: str = "UTC", precision: int = 3, *,
                time_format: Optional[str] = None, scale: Optional[str] = None,
                model: str = "classic") -> Any:
    """Write instants as date-time texts on a zone's clock.

    Parameters
    ----------
    t : times
        Instants in any form :func:`to_epoch` reads.
    zone : str, optional
        A zone (``"UTC"``, ``"PST"``, ``"+0530"``, ``"Europe/Paris"``, ...)
        or a scale (``"TAI"``, ``"TT"``, ``"GPS"``).
    precision : int, optional
        Decimals of the seconds; 0 whole seconds; negative: no seconds,
        rounded to the minute.
    time_format, scale : str, optional
        What numbers among ``t`` count, as for :func:`to_epoch`.
    model : {"classic", "iau", "almanac"}, optional
        Whose reading of UTC and UT (:func:`parse_time`), for reading ``t``
        and for writing it.  The precise models' texts are in the proleptic
        Gregorian calendar at every date (the classic one's are Julian
        before 1582-10-15), with 0 to 9 decimals; an interval inserted
        before 1972 reads ``23:59:60.x``.

    Returns
    -------
    str or ndarray of str
        ``'YYYY.MM.DD_hh:mm:ss.sss_ZONE'``; a leap second reads ``:60``.

    Raises
    ------
    ValueError
        A zone the library does not know; an instant that is not finite or
        lies outside the years -999999 to 999999; a bare number; a
        precision outside 0 to 9 in a precise model.
    """
    mode = reading(model)
    e = _epoch(t, _Numbers(time_format, scale, mode))
    a = _np.asarray(e, dtype=float)
    texts = _sundisk.format_times(a.reshape(-1), str(zone), int(precision), mode)
    if a.ndim == 0:
        return texts[0]
    return _np.array(texts, dtype=str).reshape(a.shape)


def to_datetime64(t: Times, *, time_format: Optional[str] = None,
                  scale: Optional[str] = None, model: str = "classic") -> Any:
    """Instants as ``numpy.datetime64[ns]`` in UTC.

    Parameters
    ----------
    t : times
        Instants in any form :func:`to_epoch` reads.
    time_format, scale : str, optional
        What numbers among ``t`` count, as for :func:`to_epoch`.
    model : {"classic", "iau", "almanac"}, optional
        Whose reading of UTC and UT (:func:`parse_time`), both ways.

    Returns
    -------
    numpy.datetime64 or ndarray of datetime64[ns]
        numpy has no leap seconds: an instant inside an inserted second
        reads as the second before it (23:59:59.x), as the library's UTC
        clock repeats it.

    Raises
    ------
    ValueError
        An instant outside datetime64[ns] (1677 to 2262) or not finite; a
        bare number.
    """
    mode = reading(model)
    a = _np.asarray(_epoch(t, _Numbers(time_format, scale, mode)), dtype=float)
    ticks = _sundisk.datetime64_from_epoch(a.reshape(-1), mode).view("M8[ns]").reshape(a.shape)
    return ticks[()] if a.ndim == 0 else ticks


def to_epoch(times: Times, *, time_format: Optional[str] = None,
             scale: Optional[str] = None, model: str = "classic") -> Values:
    """Epoch times of instants given in any supported form.

    Parameters
    ----------
    times : scalar or array_like
        ``numpy.datetime64`` (UTC without leap seconds, as numpy counts);
        ``datetime.datetime`` (naive: UTC; aware: converted) or
        ``datetime.date`` (its 00:00 UTC); ``str`` in any notation of
        :func:`parse_time`; ``astropy.time.Time`` (its TAI two-part Julian
        date); numbers, with ``time_format``; or arrays and sequences of
        these.
    time_format : {"unix", "jd", "mjd", "tai"}, optional
        What the numbers among ``times`` count: POSIX seconds (UTC, every
        day 86400 s, as ``time.time()``), Julian or modified Julian dates on
        ``scale``, or epoch seconds (TAI since 1977-01-01, what every
        function here returns).  Without it a number is refused: nothing is
        guessed.
    scale : {"utc", "tai", "tt", "tdb", "gps"}, optional
        The scale of ``"jd"`` and ``"mjd"`` dates, which need one (a UTC
        date counts 86401 s on a day that ends with a leap second, as ERFA
        and astropy have it); no other format takes it.
    model : {"classic", "iau", "almanac"}, optional
        Whose reading of UTC and UT (:func:`parse_time`): it changes
        ``datetime64``, ``datetime``, texts, ``"unix"`` and UTC Julian
        dates before 1972; never astropy's ``Time`` (read through TAI),
        ``"tai"``, nor the TAI, TT, TDB and GPS scales.  :func:`observe`
        and the points read their times in their own model's way.

    Returns
    -------
    float or ndarray of float
        Epoch time (TAI seconds since 1977-01-01 TAI); a float for a scalar.

    Raises
    ------
    ValueError
        A text that is not a date, NaT, a day beyond the calendar; a number
        without ``time_format``; an unknown format or scale.
    TypeError
        Something that is no instant.
    """
    return _epoch(times, _Numbers(time_format, scale, reading(model)))


def _epoch(times: Times, numbers: _Numbers) -> Values:
    mode = numbers.mode
    if _is_astropy_time(times):
        return _from_astropy(times)
    if isinstance(times, (str, bytes)):
        return _parse(times, mode)
    if isinstance(times, (_dt.datetime, _dt.date)):
        return float(_from_datetime64(_np.asarray(_naive_utc(times)), mode)[()])
    # A list's items keep their types: numpy would turn [1.5e9, "2024.04.08"]
    # into two texts.
    a = _np.array(times, dtype=object) if isinstance(times, (list, tuple)) else _np.asarray(times)
    kind = a.dtype.kind
    if kind == "M":
        out = _from_datetime64(a, mode)
    elif kind in "US":
        out = _parse(a, mode)
    elif kind in "fiu":
        out = numbers.read(a, f"a number ({a.dtype})" if a.ndim else f"the number {a[()]!r}")
    elif kind == "O":
        out = _from_objects(a, numbers)
    else:
        raise TypeError(f"cannot read {a.dtype} as instants")
    return float(out) if _np.ndim(out) == 0 else out


def _is_number(x: object) -> bool:
    return isinstance(x, (int, float, _np.integer, _np.floating)) and not isinstance(x, bool)


def _from_objects(a: _np.ndarray, numbers: _Numbers) -> _np.ndarray:
    items = a.reshape(-1).tolist()
    if items and all(type(x) is str for x in items):
        out = _sundisk.parse_times(items, numbers.mode)
    elif items and all(type(x) in (float, int) for x in items):
        out = numbers.read(_np.array(items, dtype=float), "a number")
    elif items and all(isinstance(x, _dt.datetime) for x in items):
        out = _from_datetime64(_np.array([_naive_utc(x) for x in items], dtype="M8[us]"),
                               numbers.mode)
    else:
        out = _np.array([_scalar_epoch(x, numbers) for x in items], dtype=float)
    return out.reshape(a.shape)


def _is_astropy_time(x: object) -> bool:
    # Without importing astropy: its Time classes live in astropy.time.
    return any(c.__module__.startswith("astropy.time") and c.__name__ == "Time"
               for c in type(x).__mro__)


def _from_astropy(t: Any) -> Any:
    tai = t.tai
    jd1 = _np.asarray(tai.jd1, dtype=float)
    jd2 = _np.asarray(tai.jd2, dtype=float)
    out = _sundisk.epoch_from_jd(jd1.reshape(-1), jd2.reshape(-1),
                                 _sundisk.SCALES["tai"]).reshape(jd1.shape)
    return float(out) if out.ndim == 0 else out


def _naive_utc(d: Union[_dt.datetime, _dt.date]) -> _np.datetime64:
    if isinstance(d, _dt.datetime):
        if d.tzinfo is not None and d.utcoffset() is not None:
            d = d.astimezone(_dt.timezone.utc).replace(tzinfo=None)
        return _np.datetime64(d.replace(tzinfo=None), "us")
    return _np.datetime64(d, "D")


def _scalar_epoch(x: object, numbers: _Numbers) -> float:
    # One element of an object array: an instant of any form but an array.
    if isinstance(x, bool):
        raise TypeError("a bool is no instant")
    if _is_number(x):
        return float(numbers.read(_np.asarray(float(x)), f"the number {x!r}"))
    if isinstance(x, (str, bytes, _dt.date, _np.datetime64)) or _is_astropy_time(x):
        e = _epoch(x, _Numbers(None, None, numbers.mode))
        if _np.ndim(e) == 0:
            return float(e)
    raise TypeError(f"cannot read {type(x).__name__} {x!r} as an instant")


def _from_datetime64(a: _np.ndarray, mode: int) -> _np.ndarray:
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
    return _sundisk.epoch_from_datetime64(ticks.reshape(-1), num, den, mode).reshape(a.shape)
