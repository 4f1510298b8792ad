"""Who views: a body of the table, a site on the Earth, or a state in a frame."""
from __future__ import annotations

from typing import NamedTuple, Optional, Union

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


Observer = Union[str, Body, Site, State]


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
    if isinstance(observer, tuple):
        raise TypeError("observer: a plain tuple could be a site or a state; give "
                        "sundisk.Site(lon, lat, alt) or sundisk.State(frame, position, velocity)")
    raise TypeError(f"observer: {type(observer).__name__} is not a body name, a Site or a State")
