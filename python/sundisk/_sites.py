"""Observing sites: the default, SUNDISK_SITE, and the library's ranges."""
from __future__ import annotations

import os as _os
import re as _re
from typing import Optional

import numpy as _np
import numpy.typing as _npt

from . import _sundisk

#: The default site: longitude, latitude (degrees) and altitude (metres).
DEFAULT_LON_DEG: float = _sundisk.DEFAULT_LON_DEG
DEFAULT_LAT_DEG: float = _sundisk.DEFAULT_LAT_DEG
DEFAULT_ALT_M: float = _sundisk.DEFAULT_ALT_M

# A decimal number as the program reads one: no blanks, no hexadecimal,
# no nan or inf.
_DECIMAL = r"[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?"
_UNSIGNED = r"(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?"
# D:M or D:M:S; only the last part may have decimals.
_SEXAGESIMAL = rf"([+-]?)(\d+):(?:(\d+):({_UNSIGNED})|({_UNSIGNED}))"


def _angle(text: str, latitude: bool) -> Optional[float]:
    """Degrees as the program reads them: decimals or D:M[:S], a sign or a
    hemisphere letter (N/S, E/W) before or after; None if not an angle."""
    plus, minus = ("N", "S") if latitude else ("E", "W")
    body, sign = text, 0
    for letter, s in ((plus, 1), (minus, -1)):
        if body[-1:].upper() == letter:
            body, sign = body[:-1], s
            break
        if body[:1].upper() == letter:
            body, sign = body[1:], s
            break
    if sign and body[:1] in "+-" and body:
        return None
    if _re.fullmatch(_DECIMAL, body):
        v = float(body)
    else:
        m = _re.fullmatch(_SEXAGESIMAL, body)
        if not m:
            return None
        if m.group(5) is not None:
            minutes, seconds = float(m.group(5)), 0.0
        else:
            minutes, seconds = float(m.group(3)), float(m.group(4))
        if minutes >= 60 or seconds >= 60:
            return None
        v = float(m.group(2)) + minutes / 60 + seconds / 3600
        if m.group(1) == "-":
            v = -v
    if not _np.isfinite(v):
        return None
    return -v if sign < 0 else v


def read_site(text: str, what: str = "SUNDISK_SITE") -> tuple[float, float, float]:
    """A site written ``'LON LAT ALT'`` as the program reads ``SUNDISK_SITE``.

    Parameters
    ----------
    text : str
        Longitude and latitude in degrees (decimals or ``D:M[:S]``, a sign
        or a hemisphere letter: ``"118.0577W"``, ``"34:13:26.8N"``) and the
        altitude in metres, separated by blanks.
    what : str, optional
        The name messages give the text.

    Returns
    -------
    tuple of float
        Longitude, latitude, altitude.

    Raises
    ------
    ValueError
        Not three fields, a field that is no number, or a site outside the
        library's ranges; the message names ``what``.
    """
    fields = text.split()
    if len(fields) != 3:
        raise ValueError(f"{what}: {text!r} is not 'LON LAT ALT'")
    lon, lat = _angle(fields[0], False), _angle(fields[1], True)
    if lon is None:
        raise ValueError(f"{what}: {fields[0]!r} is not an angle")
    if lat is None:
        raise ValueError(f"{what}: {fields[1]!r} is not an angle")
    if not _re.fullmatch(_DECIMAL, fields[2]) or not _np.isfinite(float(fields[2])):
        raise ValueError(f"{what}: {fields[2]!r} is not an altitude in metres")
    site = (lon, lat, float(fields[2]))
    index, reason = _sundisk.check_sites(*(_np.array([v]) for v in site))
    if index >= 0:
        raise ValueError(f"{what}: {reason}")
    return site


def resolve(lon: Optional[_npt.ArrayLike], lat: Optional[_npt.ArrayLike],
            alt: Optional[_npt.ArrayLike]) -> tuple:
    """The site a call means: what it names, the rest from SUNDISK_SITE
    (read at each call) or else the library's default site."""
    if lon is not None and lat is not None and alt is not None:
        return lon, lat, alt
    named = _os.environ.get("SUNDISK_SITE")
    if named:
        base = read_site(named)
    else:
        base = (DEFAULT_LON_DEG, DEFAULT_LAT_DEG, DEFAULT_ALT_M)
    return tuple(b if v is None else v for v, b in zip((lon, lat, alt), base))


def check(lon: _np.ndarray, lat: _np.ndarray, alt: _np.ndarray) -> None:
    """Refuse the first site the library would refuse, naming where it is
    (the index into lon, lat and alt broadcast together)."""
    shape = _np.broadcast_shapes(lon.shape, lat.shape, alt.shape)
    flat = [_np.ascontiguousarray(v if v.shape == shape else _np.broadcast_to(v, shape),
                                  dtype=float).reshape(-1) for v in (lon, lat, alt)]
    index, reason = _sundisk.check_sites(*flat)
    if index < 0:
        return
    where = _np.unravel_index(index, shape) if shape else ()
    at = f"site[{', '.join(map(str, where))}]: " if where else ""
    raise ValueError(f"{at}{reason}")
