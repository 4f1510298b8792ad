"""Ephemeris tables: the default table, Table, body numbers."""
from __future__ import annotations

import enum as _enum
import os as _os
import threading as _threading
from typing import Union

import numpy as _np
import numpy.typing as _npt

from . import _config
from . import _sundisk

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


def default_table_path() -> str:
    """The table used when none is named.

    Returns
    -------
    str
        ``SUNDISK_TABLE`` when it is set and not empty (read at each call);
        else the table installed with this package, when there is one; else
        the library's own default (``pleph_default_table``).

    Notes
    -----
    The library settles its default once per process and looks for it
    relative to the program or to its own file; in this package the
    library is compiled into the extension module, whose place says nothing
    of where the table is.  The package therefore looks beside itself
    first: a CMake installation and the build tree keep the table at one
    place relative to the package, a pip installation ships it inside.
    """
    named = _os.environ.get("SUNDISK_TABLE")
    if named:
        return named
    if _config.table_from_package:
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

    def state(self, target: Union[int, str], centre: Union[int, str], jd: _npt.ArrayLike,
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
