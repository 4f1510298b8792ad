"""Points on the disk: image and heliographic coordinates, and their
turning with the Sun's differential rotation."""
from __future__ import annotations

from typing import TYPE_CHECKING, Any, NamedTuple, Optional

import numpy as _np

from . import _observers
from . import _sundisk
from ._observe import _CLASSIC, NOMINAL_RSUN_KM, _model
from ._observers import Observer
from ._tables import TableLike, _Using
from ._eop import EOPLike, _Opened
from ._leaps import check as _check_leaps
from ._times import ArrayLike, Times, Values, to_epoch

#: The frames of a point, as the library names them.
POINT_FRAMES: tuple[str, ...] = ("hpc", "hgs", "hgc", "hcc")
#: The rates of the differential rotation (``sundisk/points.h``).
RATES: tuple[str, ...] = ("howard", "snodgrass", "allen")

_FIELDS = tuple(_sundisk.point_fields())
# The values a frame's points are given and returned by.
_FRAME_FIELDS = {"hpc": ("hpc_x_arcsec", "hpc_y_arcsec", "hpc_distance_km"),
                 "hgs": ("hgs_lon_deg", "hgs_lat_deg", "radius_km"),
                 "hgc": ("hgc_lon_deg", "hgc_lat_deg", "radius_km"),
                 "hcc": ("hcc_x_km", "hcc_y_km", "hcc_z_km")}

if TYPE_CHECKING:
    class Points(NamedTuple):
        hpc_x_arcsec: Values
        hpc_y_arcsec: Values
        hpc_distance_km: Values
        hgs_lon_deg: Values
        hgs_lat_deg: Values
        hgc_lon_deg: Values
        hgc_lat_deg: Values
        radius_km: Values
        hcc_x_km: Values
        hcc_y_km: Values
        hcc_z_km: Values
        mu: Values
        limb_arcsec: Values
        pa_deg: Values
        on_disk: Values
        missed: Values
else:
    Points = NamedTuple("Points", [(name, Values) for name, _, _ in _FIELDS])
    Points.__doc__ = "\n".join(
        ["Points on the disk in every frame; arrays of one shape.", "",
         "Made from the library's table of fields (``sundisk_point_fields``).", "",
         "Attributes", "----------"]
        + [line for name, unit, meaning in _FIELDS
           for line in (f"{name} : ndarray or float",
                        f"    {meaning[:1].upper()}{meaning[1:]}" + (f", {unit}." if unit else "."))])
    Points.__module__ = "sundisk"


def _frame(name: str, what: str) -> int:
    number = _sundisk.point_frame_from_name(name) if isinstance(name, str) else None
    if number is None:
        raise ValueError(f"{what}: {name!r} is not one of {', '.join(POINT_FRAMES)}")
    return number


def _north(north: str) -> int:
    if north not in ("solar", "celestial"):
        raise ValueError(f"north: {north!r} is not 'solar' or 'celestial'")
    return _sundisk.POINTS_CELESTIAL_NORTH if north == "celestial" else 0


class _Viewers(NamedTuple):
    rows: Any           # the library's viewers, one row each
    index: _np.ndarray  # each point's row, flat
    shape: tuple


def _viewers(tab: Any, times: Times, time_format: Optional[str], scale: Optional[str],
             observer: Optional[Observer], model: int, rsun_km: float,
             point_shape: tuple, orientation: Any = None) -> _Viewers:
    # The model's own reading of the times, as observe has it.
    t = _np.asarray(to_epoch(times, time_format=time_format, scale=scale,
                             model=_sundisk.model_names()[model]), dtype=float)
    if not _np.isfinite(t).all():
        raise ValueError("times: an instant is not finite")
    who = _observers.resolve("earth" if observer is None else observer, t.shape)
    shape = _np.broadcast_shapes(who.shape, point_shape)
    flat_t = _np.broadcast_to(t, who.shape).reshape(-1)
    values = who.values.reshape(-1, 6)
    # One viewer per distinct instant and observer: the set-up is done once.
    keys = _np.concatenate([flat_t[:, None], values], axis=1)
    if (keys == keys[:1]).all():  # one instant and observer: no sorting
        unique, inverse = keys[:1], _np.zeros(len(keys), dtype=_np.int64)
    else:
        unique, inverse = _np.unique(keys, axis=0, return_inverse=True)
    if observer is None:
        kind, body, frame, moving = _sundisk.OBSERVER_KINDS["earth"], 0, 0, True
    else:
        kind, body, frame, moving = who.kind, who.body, who.frame, who.has_velocity
    rows = _sundisk.points_viewers(tab._table, _np.ascontiguousarray(unique[:, 0]), kind, body,
                                   frame, moving, _np.ascontiguousarray(unique[:, 1:]), model,
                                   float(rsun_km), orientation)
    index = _np.broadcast_to(inverse.reshape(who.shape).astype(_np.int64), shape).reshape(-1)
    return _Viewers(rows, _np.ascontiguousarray(index), shape)


def _inputs(a: ArrayLike, b: ArrayLike, c: Optional[ArrayLike]) -> tuple:
    arrays = [_np.asarray(a, dtype=float), _np.asarray(b, dtype=float)]
    if c is not None:
        arrays.append(_np.asarray(c, dtype=float))
    return tuple(arrays), _np.broadcast_shapes(*(x.shape for x in arrays))


def _flat(x: _np.ndarray, shape: tuple) -> _np.ndarray:
    return _np.ascontiguousarray(_np.broadcast_to(x, shape).reshape(-1))


def _result(out: _np.ndarray, shape: tuple, to_frame: Optional[str]) -> Any:
    out = out.reshape((len(_FIELDS),) + shape)
    scalar = not shape
    p = Points(*(float(x) for x in out)) if scalar else Points(*out)
    if to_frame is None:
        return p
    _frame(to_frame, "to_frame")
    names = _FRAME_FIELDS[to_frame.lower()]
    return tuple(getattr(p, n) for n in names[:2 if to_frame.lower() != "hcc" else 3])


def convert_points(times: Times, a: ArrayLike, b: ArrayLike, c: Optional[ArrayLike] = None, *,
                   from_frame: str = "hpc", to_frame: Optional[str] = None,
                   observer: Optional[Observer] = None, north: str = "solar",
                   time_format: Optional[str] = None, scale: Optional[str] = None,
                   table: TableLike = None, model: str = "classic",
                   rsun_km: float = NOMINAL_RSUN_KM, eop: EOPLike = None,
                   strict: bool = False) -> Any:
    """Points on the disk, seen by one observer, in every frame.

    Parameters
    ----------
    times : times
        Instants in any form :func:`to_epoch` reads.
    a, b : array_like of float
        The points' first two values in ``from_frame``: hpc theta_x (west
        positive) and theta_y (north positive), arcsec; hgs and hgc
        longitude and latitude, deg; hcc x and y, km.
    c : array_like of float, optional
        The third values, km: for hpc the distance from the observer, for
        hgs and hgc from the Sun's centre, for hcc z.  None or NaN: on the
        sphere of ``rsun_km`` (hpc: where the line of sight first meets
        it; hcc: on the hemisphere facing the observer).
    from_frame : {"hpc", "hgs", "hgc", "hcc"}
    to_frame : {"hpc", "hgs", "hgc", "hcc"}, optional
        None: every field, as :class:`Points`; a frame: its two values
        (three for hcc) as a tuple.
    observer : optional
        As for :func:`observe`; None: the Earth's centre.
    north : {"solar", "celestial"}
        hpc with solar north up, or turned by P to the north of the true
        equator of date (in and out).
    time_format, scale, table, model, rsun_km, eop, strict
        As for :func:`observe` (times read as the model reads them).  hgc is the Carrington frame the observer
        sees (sunpy's ``HeliographicCarrington(observer=...)``).

    Returns
    -------
    Points or tuple
        Arrays of the shape times, the observer's values and a, b, c
        broadcast to; floats when all are scalars.  A line of sight that
        misses the sphere gives NaN heliographic values and ``missed`` 1.

    Raises
    ------
    ValueError
        An unknown frame, model or ``north``; an infinite value, a latitude
        beyond +-90, a negative distance (the library names the point), and
        what :func:`observe` refuses.
    EphemerisError
        An instant outside the table's span.

    Examples
    --------
    >>> import sundisk
    >>> p = sundisk.convert_points("2024-04-08T18:17Z", 300, -200, model="iau")
    >>> round(float(p.hgc_lon_deg), 4), round(float(p.hgc_lat_deg), 4)
    (25.384, -17.7309)
    """
    frame = _frame(from_frame, "from_frame")
    if to_frame is not None:
        _frame(to_frame, "to_frame")
    flags = _north(north)
    m = _model(model)
    if not (_np.isfinite(rsun_km) and rsun_km > 0):
        raise ValueError(f"rsun_km: {rsun_km!r} is not a positive radius")
    arrays, point_shape = _inputs(a, b, c)
    t = _np.asarray(to_epoch(times, time_format=time_format, scale=scale,
                             model=_sundisk.model_names()[m]), dtype=float)
    _check_leaps(t, strict)
    with _Using(table) as tab, _Opened(eop, m == _CLASSIC) as orientation:
        v = _viewers(tab, t, "tai", None, observer, m, rsun_km, point_shape, orientation)
    flat = [_flat(x, v.shape) for x in arrays]
    third = flat[2] if c is not None else _np.zeros(1)
    out = _sundisk.convert_points(v.rows, v.index, frame, flat[0], flat[1], third,
                                  c is not None, flags)
    return _result(out, v.shape, to_frame)


def rotate_points(times: Times, a: ArrayLike, b: ArrayLike, c: Optional[ArrayLike] = None, *,
                  to_times: Optional[Times] = None, by_s: Optional[ArrayLike] = None,
                  from_frame: str = "hpc", to_frame: Optional[str] = None,
                  observer: Optional[Observer] = None, to_observer: Optional[Observer] = None,
                  rate: str = "howard", north: str = "solar", time_format: Optional[str] = None,
                  scale: Optional[str] = None, table: TableLike = None, model: str = "classic",
                  rsun_km: float = NOMINAL_RSUN_KM, eop: EOPLike = None,
                  strict: bool = False) -> Any:
    """Points seen by one observer, turned by the Sun's differential
    rotation to another instant and seen by another observer (sunpy's
    ``solar_rotate_coordinate``).

    Parameters
    ----------
    times, a, b, c, from_frame, observer, north, time_format, scale, table, model, rsun_km, eop, strict
        The points as the first observer sees them, as for
        :func:`convert_points`.
    to_times : times, optional
        The second instants (read with the same ``time_format``).
    by_s : array_like of float, optional
        Or the interval, seconds (negative: backward); one of the two.
    to_observer : optional
        Who sees the turned points; None: the first observer's kind (the
        Earth's centre, a body, the same site or state) at the second
        instant.
    rate : {"howard", "snodgrass", "allen"}
        Howard et al. 1990, Snodgrass & Ulrich 1990, Allen 1973 (sidereal,
        the rates of sunpy's ``diff_rot``).
    to_frame : optional
        As for :func:`convert_points`.

    Returns
    -------
    Points or tuple
        As the second observer sees the points; one turned behind the limb
        has ``on_disk`` 0 and NaN hpc values (its heliographic ones kept).
    """
    frame = _frame(from_frame, "from_frame")
    if to_frame is not None:
        _frame(to_frame, "to_frame")
    if (to_times is None) == (by_s is None):
        raise TypeError("rotate_points: give to_times or by_s, one of them")
    number = _sundisk.rate_from_name(rate) if isinstance(rate, str) else None
    if number is None:
        raise ValueError(f"rate: {rate!r} is not one of {', '.join(RATES)}")
    flags = _north(north)
    m = _model(model)
    if not (_np.isfinite(rsun_km) and rsun_km > 0):
        raise ValueError(f"rsun_km: {rsun_km!r} is not a positive radius")
    arrays, point_shape = _inputs(a, b, c)
    name = _sundisk.model_names()[m]
    t1 = _np.asarray(to_epoch(times, time_format=time_format, scale=scale, model=name),
                     dtype=float)
    if to_times is not None:
        t2 = _np.asarray(to_epoch(to_times, time_format=time_format, scale=scale, model=name),
                         dtype=float)
    else:
        t2 = t1 + _np.asarray(by_s, dtype=float)
    shape = _np.broadcast_shapes(t1.shape, t2.shape, point_shape)
    second = observer if to_observer is None else to_observer
    _check_leaps(_np.concatenate([t1.reshape(-1), t2.reshape(-1)]), strict)
    with _Using(table) as tab, _Opened(eop, m == _CLASSIC) as orientation:
        v1 = _viewers(tab, t1, "tai", None, observer, m, rsun_km, shape, orientation)
        v2 = _viewers(tab, t2, "tai", None, second, m, rsun_km, shape, orientation)
    if v1.shape != v2.shape:
        shape = _np.broadcast_shapes(v1.shape, v2.shape)
        v1 = v1._replace(index=_flat(v1.index.reshape(v1.shape), shape), shape=shape)
        v2 = v2._replace(index=_flat(v2.index.reshape(v2.shape), shape), shape=shape)
    flat = [_flat(x, v1.shape) for x in arrays]
    third = flat[2] if c is not None else _np.zeros(1)
    out = _sundisk.rotate_points(v1.rows, v1.index, v2.rows, v2.index, number, frame, flat[0],
                                 flat[1], third, c is not None, flags)
    return _result(out, v1.shape, to_frame)


def differential_rotation(lat_deg: ArrayLike, duration_s: ArrayLike,
                          rate: str = "howard") -> Values:
    """The sidereal turn in longitude of the surface at a latitude over a
    duration, deg (unwrapped), as sunpy's ``diff_rot(frame_time="sidereal")``."""
    number = _sundisk.rate_from_name(rate) if isinstance(rate, str) else None
    if number is None:
        raise ValueError(f"rate: {rate!r} is not one of {', '.join(RATES)}")
    la, du = _np.broadcast_arrays(_np.asarray(lat_deg, dtype=float),
                                  _np.asarray(duration_s, dtype=float))
    out = _sundisk.differential_rotation(number, _np.ascontiguousarray(la).reshape(-1),
                                         _np.ascontiguousarray(du).reshape(-1)).reshape(la.shape)
    return float(out) if la.ndim == 0 else out


def viewer_numbers(times: Times, *, observer: Optional[Observer] = None,
                   time_format: Optional[str] = None, scale: Optional[str] = None,
                   table: TableLike = None, model: str = "classic",
                   rsun_km: float = NOMINAL_RSUN_KM) -> _np.ndarray:
    """What the conversions take of each instant's viewer, rows of (epoch
    time, the viewer's Stonyhurst longitude, latitude (deg), distance (km),
    Carrington less Stonyhurst longitude, P, B0, L0, apparent radius): the
    observer to give another implementation."""
    with _Using(table) as tab:
        v = _viewers(tab, times, time_format, scale, observer, _model(model), rsun_km, ())
    return _sundisk.viewer_numbers(v.rows)[v.index].reshape(v.shape + (9,))
