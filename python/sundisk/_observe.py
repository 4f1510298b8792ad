"""Observations: the views of the disk centre, and Carrington rotation times."""
from __future__ import annotations

import os as _os
from typing import TYPE_CHECKING, Any, NamedTuple, Optional

import numpy as _np

from . import _leaps
from . import _observers
from . import _sites
from . import _sundisk
from ._eop import EOPLike, _Opened
from ._observers import Observer
from ._tables import Table, TableLike, _Using
from ._times import ArrayLike, Times, Values, _epoch, _Numbers, reading

#: The IAU 2015 nominal solar radius, km.
NOMINAL_RSUN_KM: float = _sundisk.NOMINAL_RSUN_KM
#: The models' names, as the library has them.
MODELS: tuple[str, ...] = tuple(_sundisk.model_names())

# The library's table of a view's members: (name, unit, meaning).
_FIELDS = tuple(_sundisk.view_fields())


def _view_doc() -> str:
    lines = ["The solar disk centre as one viewer sees it; arrays of one shape.",
             "", "Made from the library's table of fields (``sundisk_view_fields``).", "",
             "Attributes", "----------"]
    for name, unit, meaning in _FIELDS:
        lines += [f"{name} : ndarray or float",
                  f"    {meaning[:1].upper()}{meaning[1:]}" + (f", {unit}." if unit else ".")]
    return "\n".join(lines)


if TYPE_CHECKING:
    # For type checkers; a test holds these to the library's table.
    class View(NamedTuple):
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
        hgln_deg: Values
        itrs_x_m: Values
        itrs_y_m: Values
        itrs_z_m: Values
else:
    View = NamedTuple("View", [(name, Values) for name, _, _ in _FIELDS])
    View.__doc__ = _view_doc()
    View.__module__ = "sundisk"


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


class ObserverView(NamedTuple):
    """What :func:`observe` returns when given ``observer=``.

    Attributes
    ----------
    epoch_s : ndarray or float
        The instants, epoch time (TAI seconds since 1977-01-01 TAI).
    view : View
        The view from the observer.  Without a known velocity its
        ``vr_m_s``, ``vn_m_s`` and ``vw_m_s`` are NaN; off the Earth its
        ``itrs_x_m``, ``itrs_y_m`` and ``itrs_z_m`` are NaN.
    """

    epoch_s: Values
    view: View


_CLASSIC = _sundisk.model_from_name("classic")


def _model(model: str) -> int:
    number = _sundisk.model_from_name(model) if isinstance(model, str) else None
    if number is None:
        names = ", ".join(MODELS[:-1]) + " or " + MODELS[-1]
        raise ValueError(f"model: {model!r} is not {names}")
    return number


def observe(times: Times, lon: Optional[ArrayLike] = None, lat: Optional[ArrayLike] = None,
            alt: Optional[ArrayLike] = None, *, time_format: Optional[str] = None,
            scale: Optional[str] = None, table: TableLike = None, model: str = "classic",
            rsun_km: float = NOMINAL_RSUN_KM, threads: int = 1,
            observer: Optional[Observer] = None, eop: EOPLike = None,
            strict: bool = False) -> Any:
    """The solar disk centre seen from the Earth's centre and from a site,
    or from any one observer.

    Parameters
    ----------
    times : times
        Instants in any form :func:`to_epoch` reads.
        Times are read as the model reads them, as the program reads its
        dates with ``-model``: the classic model's UTC steps by whole
        seconds from 1960 and its UT before 1960 is TAI; the iau and
        almanac models read UTC from 1960 to 1972 with the fractional
        offsets and rates of its time (as ERFA and astropy do) and UT
        before 1960 as UT1, through the Delta T of Espenak & Meeus (2006).
        Epoch floats (``time_format="tai"``), astropy ``Time``, and TAI,
        TT, TDB or GPS dates are the same instants in every model.
    lon, lat : array_like of float, optional
        Site longitude (east positive, -360 to 360) and geodetic latitude
        (north positive, -90 to 90), degrees.
    alt : array_like of float, optional
        Site altitude, metres, -12000 to 1e8.  What is not given comes from
        ``SUNDISK_SITE`` (``"LON LAT ALT"``, as the program reads it) when
        that is set, else from the library's default site (-118.0577,
        34.2241, 1742).
    time_format, scale : str, optional
        What numbers among ``times`` count (:func:`to_epoch`); a number
        without them is refused.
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
        on the same open file (the table's descriptor duplicated, never its
        path opened again); 0: one per core.  The numbers are the same for
        every count.
    observer : str, Site, State, astropy.io.fits.Header or mapping, optional
        Who views, instead of the Earth's centre and the site: a body of the
        table by name (``"mercury"``, ``"venus"``, ``"earth"``, ``"moon"``,
        ``"mars"``, ``"jupiter"``, ``"saturn"``, ``"uranus"``, ``"neptune"``,
        ``"pluto"``, ``"emb"``; any case), a :class:`Site`, a
        :class:`State` in a frame, or a FITS header whose observer
        :func:`read_header` reads (with ``times=None``: at the header's
        own instant).  Not with ``lon``, ``lat``, ``alt``.
    eop : EOP, str or os.PathLike, optional
        IERS Earth orientation (:class:`EOP`, or a path read for this call)
        for the site of the iau and almanac models: UT1 - UTC and polar
        motion, as the program's ``-eop``.  None: the file ``SUNDISK_EOP``
        names, when set; else UT1 is taken as UTC, without polar motion.
        The classic model ignores it (its Earth turns rigidly on TAI).
    strict : bool, optional
        An instant past the expiry of the leap-second table in use
        (:func:`leap_table`) raises :class:`LeapTableExpiredError` and
        nothing is computed; by default such instants are computed and one
        :class:`LeapTableExpiredWarning` per call says so.

    Returns
    -------
    Observation or ObserverView
        Without ``observer``: ``epoch_s`` and the views ``earth`` and
        ``site``, each quantity an array of the shape times, lon, lat and
        alt broadcast to (numpy rules); float scalars when all of them are
        scalars.  With it: an :class:`ObserverView`, ``epoch_s`` and the one
        ``view``, of the shape times and the observer's values broadcast to.

    Raises
    ------
    ValueError
        A site outside its ranges (the library's reason), an invalid
        ``SUNDISK_SITE``, a time that is no date or not finite, a bare
        number, an unknown model, a radius that is not positive; an unknown
        body or frame, a state that is not finite or lies inside the Sun,
        the almanac model for a state without velocity, a body the table
        lacks (``"builtin"`` knows the Earth only).
    TypeError
        An observer of no known type, or with ``lon``, ``lat`` or ``alt``.
    EphemerisError
        An instant outside the table's span (the library's message).
        An instant outside the EOP file's rows.
    OSError
        A table path or an EOP file that cannot be opened.
    LeapTableExpiredError
        With ``strict``: an instant past the leap table's expiry.

    Examples
    --------
    >>> import sundisk
    >>> o = sundisk.observe("2024-04-08T18:17Z")
    >>> round(float(o.earth.l0_deg), 5)
    6.26559
    """
    if observer is not None:
        if lon is not None or lat is not None or alt is not None:
            raise TypeError("observe: lon, lat and alt go without observer= (give "
                            "observer=sundisk.Site(lon, lat, alt))")
        return _observe_from(times, time_format, scale, table, model, rsun_km, threads,
                             observer, eop, strict)
    m = _model(model)
    t = _np.asarray(_epoch(times, _Numbers(time_format, scale, reading(model))), dtype=float)
    lo, la, al = (_np.asarray(v, dtype=float) for v in _sites.resolve(lon, lat, alt))
    if not (_np.isfinite(rsun_km) and rsun_km > 0):
        raise ValueError(f"rsun_km: {rsun_km!r} is not a positive radius")
    shape = _np.broadcast_shapes(t.shape, lo.shape, la.shape, al.shape)
    _sites.check(lo, la, al)
    if not _np.isfinite(t).all():
        raise ValueError("times: an instant is not finite")
    flat_t = _flat(t, shape)
    # One site for every instant goes once: the library's loop repeats it.
    sites = [v.reshape(1) if v.ndim == 0 else _flat(v, shape) for v in (lo, la, al)]
    _check_threads(threads)
    _leaps.check(flat_t, strict)

    with _Opened(eop, m == _CLASSIC) as orientation:
        def compute(handle: Any, lo: int, hi: int) -> Any:
            return _sundisk.observe(handle, flat_t[lo:hi],
                                    *(v if len(v) == 1 else v[lo:hi] for v in sites), m,
                                    float(rsun_km), orientation)

        with _Using(table) as tab:
            out = _split(tab, flat_t.shape[0], int(threads), compute)
    out = out.reshape((2, len(View._fields)) + shape)
    if not shape:
        views = [View(*(float(x) for x in out[w])) for w in (0, 1)]
        return Observation(float(t), *views)
    views = [View(*out[w]) for w in (0, 1)]
    return Observation(flat_t.reshape(shape).copy(), *views)


def _flat(v: _np.ndarray, shape: tuple) -> _np.ndarray:
    # Flat without numpy's broadcast_to where the shape is already right.
    if v.shape == shape:
        return v.reshape(-1)
    return _np.broadcast_to(v, shape).reshape(-1)


def _observe_from(times: Times, time_format: Optional[str], scale: Optional[str],
                  table: TableLike, model: str, rsun_km: float, threads: int,
                  observer: Observer, eop: EOPLike, strict: bool) -> ObserverView:
    if _observers._is_header(observer):
        # Read once: the header's observer, and its instant when none is given.
        info = _observers.read_header(observer)
        observer = info.observer
        if times is None:
            times, time_format, scale = info.epoch_s, "tai", None
    m = _model(model)
    t = _np.asarray(_epoch(times, _Numbers(time_format, scale, reading(model))), dtype=float)
    if not (_np.isfinite(rsun_km) and rsun_km > 0):
        raise ValueError(f"rsun_km: {rsun_km!r} is not a positive radius")
    who = _observers.resolve(observer, t.shape)
    if not _np.isfinite(t).all():
        raise ValueError("times: an instant is not finite")
    _check_threads(threads)
    shape = who.shape
    flat_t = _flat(t, shape)
    values = _np.ascontiguousarray(who.values.reshape(-1, 6))
    _leaps.check(t, strict, stacklevel=4)

    with _Opened(eop, m == _CLASSIC) as orientation:
        def compute(handle: Any, lo: int, hi: int) -> Any:
            return _sundisk.observe_from(handle, flat_t[lo:hi], who.kind, who.body, who.frame,
                                         who.has_velocity, values[lo:hi], m, float(rsun_km),
                                         orientation)

        with _Using(table) as tab:
            out = _split(tab, flat_t.shape[0], int(threads), compute)
    out = out.reshape((len(View._fields),) + shape)
    if not shape:
        return ObserverView(float(t), View(*(float(x) for x in out)))
    return ObserverView(_np.broadcast_to(t, shape).copy(), View(*out))


def _check_threads(threads: int) -> None:
    if not (isinstance(threads, (int, _np.integer)) and not isinstance(threads, bool)
            and threads >= 0):
        raise ValueError(f"threads: {threads!r} is not a count of threads (0: one per core)")


# Fewer instants than this per thread cost more to hand out than to compute.
_MIN_PER_THREAD = 2000


def _split(tab: Table, n: int, threads: int, compute: Any) -> Any:
    """compute(handle, lo, hi) over the instants, in chunks on threads; the
    parts joined along their last axis.  Extra threads take duplicates of
    the table's handle: the same open file, whatever its path now holds."""
    k = min(threads or (_os.cpu_count() or 1), max(1, n // _MIN_PER_THREAD))
    if k <= 1:
        return compute(tab._table, 0, n)
    from concurrent.futures import ThreadPoolExecutor

    bounds = [n * j // k for j in range(k + 1)]
    extra: list = []
    try:
        for _ in range(k - 1):
            extra.append(tab._table.duplicate())
        handles = [tab._table] + extra

        def chunk(j: int) -> Any:
            return compute(handles[j], bounds[j], bounds[j + 1])

        with ThreadPoolExecutor(max_workers=k) as pool:
            futures = [pool.submit(chunk, j) for j in range(k)]
            # The first failure in the order of the instants, as one thread has it.
            parts = [f.result() for f in futures]
    finally:
        for e in extra:
            e.close()
    return _np.concatenate(parts, axis=-1)


def carrington_time(rotation: ArrayLike, *, table: TableLike = None,
                    model: str = "classic") -> Values:
    """When the Earth's centre's Carrington number reaches a value.

    Parameters
    ----------
    rotation : float or array_like of float
        Carrington rotation numbers, fractions allowed: N.0 is the start of
        rotation N, when longitude 0 (360) crosses the disk centre; the
        fraction is 1 - L0/360.
    table : Table, str or os.PathLike, optional
        As for :func:`observe`.
    model : {"classic", "iau", "almanac"}, optional
        As for :func:`observe`.

    Returns
    -------
    float or ndarray
        Epoch times of the crossings, to better than a millisecond (write
        them with ``format_time(t, time_format="tai")``).

    Raises
    ------
    ValueError
        An unknown model.
    EphemerisError
        A rotation outside the table's span (the span is named).
    """
    r = _np.asarray(rotation, dtype=float)
    m = _model(model)
    with _Using(table) as tab:
        out = _sundisk.carrington_times(tab._table, r.reshape(-1), m).reshape(r.shape)
    return float(out) if r.ndim == 0 else out
