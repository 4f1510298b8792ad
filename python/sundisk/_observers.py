"""Who views: a body of the table, a site on the Earth, or a state in a frame."""
from __future__ import annotations

import os as _os
from collections.abc import Mapping
from typing import Any, NamedTuple, Optional, Union

import numpy as _np
import numpy.typing as _npt

from . import _sites
from . import _sundisk
from ._tables import Body

#: The frames a :class:`State` may be given in, as the library names them.
FRAMES: tuple[str, ...] = tuple(_sundisk.frame_names())

#: The bodies an observer may be, by the names the program's ``-from`` takes.
BODIES: dict[str, Body] = {
    "mercury": Body.MERCURY, "venus": Body.VENUS, "earth": Body.EARTH, "moon": Body.MOON,
    "mars": Body.MARS, "jupiter": Body.JUPITER, "saturn": Body.SATURN, "uranus": Body.URANUS,
    "neptune": Body.NEPTUNE, "pluto": Body.PLUTO, "emb": Body.EARTH_MOON_BARYCENTRE,
}

_KINDS = _sundisk.OBSERVER_KINDS


class Site(NamedTuple):
    """An observing site on the Earth, for ``observe(observer=...)``.

    Attributes
    ----------
    lon_deg : float or array_like
        Longitude, east positive, -360 to 360 degrees.
    lat_deg : float or array_like
        Geodetic latitude, north positive, -90 to 90 degrees.
    alt_m : float or array_like
        Altitude, metres, -12000 to 1e8.

    The three broadcast against each other and against the times.
    """

    lon_deg: _npt.ArrayLike
    lat_deg: _npt.ArrayLike
    alt_m: _npt.ArrayLike


class State(NamedTuple):
    """An observer's place, and its velocity when known, in a frame.

    Attributes
    ----------
    frame : str
        One of :data:`FRAMES`: ``"icrf"`` (the Sun's centre, ICRF axes),
        ``"hgs"``, ``"hgc"`` (spherical), ``"heeq"``, ``"hci"``, ``"hae"``,
        ``"hee"``, ``"gei"``, ``"gcrs"``, ``"itrs"`` (docs/python.md and
        ``sundisk/frames.h`` define each).
    position : array_like, shape (..., 3)
        x, y, z in km; for ``"hgs"`` and ``"hgc"`` longitude (degrees),
        latitude (degrees), distance from the Sun's centre (km).
    velocity : array_like, shape (..., 3), optional
        km/s along the frame's Cartesian axes (for ``"hgs"`` and ``"hgc"``
        those of their Cartesian form), as seen in the frame.  None: not
        known; the view then has NaN velocities, P without aberration, and
        the almanac model is refused.

    The leading dimensions of position and velocity broadcast against each
    other and against the times.
    """

    frame: str
    position: _npt.ArrayLike
    velocity: Optional[_npt.ArrayLike] = None


Observer = Union[str, Body, Site, State, Mapping]


class HeaderInfo(NamedTuple):
    """What :func:`read_header` finds in a FITS header.

    Attributes
    ----------
    epoch_s : float
        The instant, epoch time (TAI seconds since 1977-01-01 TAI).
    time_card : str
        The card(s) it was read from: ``"DATE-AVG"``, ``"T_OBS"``,
        ``"DATE-OBS"``, ``"DATE-OBS+TIME-OBS"``, ``"DATE_OBS"``,
        ``"DATE_OBS+TIME_OBS"`` or ``"MJD-OBS"``.
    time_text : str
        Its value as written.
    observer : State or str
        The chosen set's state (km, km/s; no velocity but for the ``_VOB``
        cards), or ``"earth"`` when the header holds no set.
    chosen : str or None
        The chosen set (``"hgs"``, ``"hgc"``, ``"heeq"``, ``"hee"``,
        ``"hci"``, ``"hae"``, ``"itrs"``), None for the Earth's centre.
    why : str
        Why that observer: ``"hgs: the first present"``, ...
    sets : dict of str to State
        Every set the header holds, by name.
    """

    epoch_s: float
    time_card: str
    time_text: str
    observer: Union[str, State]
    chosen: Optional[str]
    why: str
    sets: dict


def _is_astropy_header(x: object) -> bool:
    # Without importing astropy: its Header lives in astropy.io.fits.
    return any(c.__module__.startswith("astropy.io.fits") and c.__name__ == "Header"
               for c in type(x).__mro__)


def _is_header(x: object) -> bool:
    return _is_astropy_header(x) or isinstance(x, Mapping)


def _card(key: object, value: object) -> str:
    name = str(key).upper()
    if isinstance(value, bool) or isinstance(value, _np.bool_):
        text = "T" if value else "F"
    elif isinstance(value, (int, _np.integer)):
        text = str(int(value))
    elif isinstance(value, (float, _np.floating)):
        text = repr(float(value)).upper()
    elif isinstance(value, str):
        text = "'" + value.replace("'", "''") + "'"
    else:
        raise ValueError(f"header card {name}: {type(value).__name__} {value!r} is no FITS value")
    card = f"{name:<8}= {text}"
    if len(name) > 8 or len(card) > 80:
        raise ValueError(f"header card {name}: does not fit 80 characters")
    return card


def _header_bytes(source: Any) -> bytes:
    if _is_astropy_header(source):
        text = source.tostring(sep="\n", endcard=True, padding=False)
    elif isinstance(source, Mapping):
        text = "\n".join(_card(k, v) for k, v in source.items())
    elif isinstance(source, (bytes, bytearray)):
        return bytes(source)
    else:
        with open(_os.fspath(source), "rb") as f:
            return f.read()
    try:
        return text.encode("ascii")
    except UnicodeEncodeError:
        raise ValueError("header: a card is not ASCII, as FITS cards must be") from None


def _state_of(o: dict) -> State:
    frame = FRAMES[o["frame"]]
    st = o["state"]
    return State(frame, st[:3], st[3:] if o["has_velocity"] else None)


def read_header(source: Any, observer_set: Optional[str] = None) -> HeaderInfo:
    """The instant and the observer a FITS header names.

    Parameters
    ----------
    source : str, os.PathLike, bytes, astropy.io.fits.Header or mapping
        A FITS file or a text file of 80-character cards (a path), their
        bytes, an astropy ``Header``, or any mapping of keywords to values
        (str, int, float, bool).  astropy is not imported for the others.
    observer_set : str, optional
        The set to take (``"hgs"``, ``"hgc"``, ``"heeq"``, ``"hee"``,
        ``"hci"``, ``"hae"``, ``"itrs"``); None: the library's order of
        preference (``sundisk/header.h``).

    Returns
    -------
    HeaderInfo

    Raises
    ------
    ValueError
        No header, no instant card, a card that does not read (the
        library's message names it), an unknown set, a set the header lacks.
    OSError
        A path that cannot be read.
    """
    choice = _sundisk.HEADER_PREFERRED
    if observer_set is not None:
        found = _sundisk.header_set_from_name(observer_set) if isinstance(observer_set, str) \
            else None
        if found is None:
            raise ValueError(f"observer_set: {observer_set!r} is not one of hgs, hgc, heeq, "
                             "hee, hci, hae, itrs")
        choice = found
    d = _sundisk.read_header(_header_bytes(source), choice)
    sets = {name: _state_of(o) for name, o in d["sets"].items()}
    observer: Union[str, State] = "earth" if d["chosen"] is None else _state_of(d["observer"])
    return HeaderInfo(d["t"], d["time_cards"], d["time_text"], observer, d["chosen"], d["why"],
                      sets)


class Resolved(NamedTuple):
    """An observer as the compiled module takes it."""

    kind: int
    body: int
    frame: int
    has_velocity: bool
    values: _np.ndarray  # shape + (6,)
    shape: tuple


def _body(name: Union[str, Body]) -> Body:
    if isinstance(name, Body):
        if name in BODIES.values():
            return name
        raise ValueError(f"observer: {name.name.lower()} is no observer (one of "
                         f"{', '.join(BODIES)})")
    body = BODIES.get(name.lower()) if "\0" not in name else None
    if body is None:
        raise ValueError(f"observer: {name!r} is not a body name (one of {', '.join(BODIES)})")
    return body


def _vectors(a: _npt.ArrayLike, what: str) -> _np.ndarray:
    v = _np.asarray(a, dtype=float)
    if v.ndim == 0 or v.shape[-1] != 3:
        raise ValueError(f"{what}: shape {v.shape} does not end in 3")
    bad = ~_np.isfinite(v).all(axis=-1)
    if bad.any():
        where = _np.unravel_index(int(_np.argmax(bad)), bad.shape) if bad.ndim else ()
        at = f"[{', '.join(map(str, where))}]" if where else ""
        raise ValueError(f"{what}{at}: {v[where].tolist()} is not finite")
    return v


def resolve(observer: Observer, times_shape: tuple) -> Resolved:
    """The kind, body, frame and per-instant values of an observer, its
    values broadcast with the times to one shape."""
    if isinstance(observer, (str, Body)):
        body = _body(observer)
        shape = times_shape
        return Resolved(_KINDS["body"], int(body), 0, True, _np.zeros(shape + (6,)), shape)
    if isinstance(observer, Site):
        lo, la, al = (_np.asarray(v, dtype=float) for v in observer)
        _sites.check(lo, la, al)
        shape = _np.broadcast_shapes(times_shape, lo.shape, la.shape, al.shape)
        values = _np.zeros(shape + (6,))
        for k, v in enumerate((lo, la, al)):
            values[..., k] = v
        return Resolved(_KINDS["site"], 0, 0, True, values, shape)
    if isinstance(observer, State):
        if not isinstance(observer.frame, str):
            raise ValueError(f"State.frame: {observer.frame!r} is not a frame name")
        frame = _sundisk.frame_from_name(observer.frame)
        if frame is None:
            raise ValueError(f"State.frame: {observer.frame!r} is not one of {', '.join(FRAMES)}")
        p = _vectors(observer.position, "State.position")
        moving = observer.velocity is not None
        v = _vectors(observer.velocity, "State.velocity") if moving else _np.zeros(3)
        shape = _np.broadcast_shapes(times_shape, p.shape[:-1], v.shape[:-1])
        values = _np.concatenate([_np.broadcast_to(p, shape + (3,)),
                                  _np.broadcast_to(v, shape + (3,))], axis=-1)
        return Resolved(_KINDS["state"], 0, frame, moving, values, shape)
    if _is_header(observer):
        return resolve(read_header(observer).observer, times_shape)
    if isinstance(observer, tuple):
        raise TypeError("observer: a plain tuple could be a site or a state; give "
                        "sundisk.Site(lon, lat, alt) or sundisk.State(frame, position, velocity)")
    raise TypeError(f"observer: {type(observer).__name__} is not a body name, a Site, a State "
                    "or a header")
