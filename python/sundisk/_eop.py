"""IERS Earth orientation: UT1 - UTC and the pole for the precise models' site."""
from __future__ import annotations

import os as _os
import threading as _threading
from typing import Any, Optional, Union

import numpy as _np

from . import _sundisk
from ._times import Times, to_epoch


class EOP:
    """An IERS Earth orientation file, read once and shared by any number of
    calls and threads.

    Parameters
    ----------
    path : str or os.PathLike
        EOP 20 C04 or 14 C04 (``eopc04*``), or ``finals2000A`` (``.all``,
        ``.data``, ``.daily``: the Bulletin B values where a row has them,
        else Bulletin A's, predictions included), as the program's ``-eop``
        reads it.

    Raises
    ------
    OSError
        A file that cannot be read, or holds no rows, a row out of order or
        out of range (the library's message, naming the line).
    """

    def __init__(self, path: Union[str, "_os.PathLike[str]"]) -> None:
        self._eop = _sundisk.EOP(_os.fsdecode(_os.fspath(path)))

    @property
    def path(self) -> str:
        """The path the file was opened with."""
        return self._eop.path

    @property
    def closed(self) -> bool:
        return self._eop.closed

    def close(self) -> None:
        """Free the file; a computation with it finishes first."""
        self._eop.close()

    def __enter__(self) -> "EOP":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"sundisk.EOP({self.path!r}{', closed' if self.closed else ''})"

    def at(self, times: Times, *, time_format: Optional[str] = None,
           scale: Optional[str] = None, model: str = "iau") -> tuple:
        """UT1 - UTC (s) and the pole's x and y (arcsec) at instants.

        Times are read as :func:`to_epoch` reads them with ``model`` (the
        precise models' reading by default).  Linear between the file's
        rows; an instant outside them is an ``EphemerisError``.

        Returns
        -------
        tuple of float or ndarray
            ``(ut1_utc_s, xp_arcsec, yp_arcsec)``.
        """
        t = _np.asarray(to_epoch(times, time_format=time_format, scale=scale, model=model),
                        dtype=float)
        out = _sundisk.eop_at(self._eop, _np.ascontiguousarray(t).reshape(-1))
        if t.ndim == 0:
            return tuple(float(x) for x in out[0])
        return tuple(out[:, k].reshape(t.shape) for k in range(3))


EOPLike = Union[None, EOP, str, "_os.PathLike[str]"]

# SUNDISK_EOP's file, read once for as long as its path, size and time hold.
_named_lock = _threading.Lock()
_named: dict = {}


def _from_environment() -> Optional[Any]:
    path = _os.environ.get("SUNDISK_EOP")
    if not path:
        return None
    try:
        st = _os.stat(path)
        key = (path, st.st_size, st.st_mtime_ns, st.st_ino)
    except OSError:
        key = (path,)
    with _named_lock:
        held = _named.get("file")
        if held is None or held[0] != key:
            # The program's message: it opens SUNDISK_EOP as it opens -eop.
            held = (key, _sundisk.EOP(path))
            _named["file"] = held
        return held[1]


class _Opened:
    """The compiled file a call computes with: the given one, a path opened
    for the call, SUNDISK_EOP's, or none; none for the classic model, which
    ignores the Earth's orientation, as the program does."""

    def __init__(self, eop: EOPLike, classic: bool) -> None:
        self._own = None
        if eop is not None and not isinstance(eop, (EOP, str, bytes, _os.PathLike)):
            raise TypeError(f"eop: {type(eop).__name__} is neither a sundisk.EOP nor a path")
        if classic:
            self.handle = None
        elif eop is None:
            self.handle = _from_environment()
        elif isinstance(eop, EOP):
            self.handle = eop._eop
        else:
            self._own = EOP(_os.fsdecode(eop))
            self.handle = self._own._eop

    def __enter__(self) -> Any:
        return self.handle

    def __exit__(self, *exc: object) -> None:
        if self._own is not None:
            self._own.close()
