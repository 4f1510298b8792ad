"""The leap-second table in use, and instants past its expiry."""
from __future__ import annotations

import warnings as _warnings
from typing import NamedTuple

import numpy as _np

from . import _sundisk


class LeapTableExpiredWarning(UserWarning):
    """An instant lies past the expiry of the leap-second table in use: it is
    computed as if no second were inserted after the table's last step."""


class LeapTableExpiredError(ValueError):
    """With ``strict=True``: an instant lies past the expiry of the
    leap-second table in use, and nothing was computed."""


class LeapTable(NamedTuple):
    """The leap-second table in use.

    Attributes
    ----------
    source : str
        ``"built-in"``, or the path of the IERS ``leap-seconds.list`` in use.
    expiry : numpy.datetime64
        The day the table expires (00:00 UTC), ``datetime64[D]``; instants
        from then on may follow a step the table does not know.
    """

    source: str
    expiry: _np.datetime64


def leap_table() -> LeapTable:
    """The leap-second table in use: the built-in one, or the IERS list
    ``SUNDISK_LEAPS`` names (else ``$TZDIR/leap-seconds.list``, else
    ``/usr/share/zoneinfo/leap-seconds.list``) when it is valid and newer.

    Returns
    -------
    LeapTable
        ``(source, expiry)``.

    Notes
    -----
    The list is looked for once per process, at the first use of the
    table: a changed ``SUNDISK_LEAPS`` takes effect in a new process.
    """
    info = _sundisk.leap_table()
    return LeapTable(info["source"], _np.datetime64(info["expiry"], "D"))


def _message() -> str:
    info = _sundisk.leap_table()
    # The program's own warning, word for word.
    return (f"the leap-second table ({info['source']}) expires on {info['expiry']}; instants "
            f"after it are computed as if no second were inserted (update tzdata, or name a "
            f"newer IERS leap-seconds.list in SUNDISK_LEAPS)")


def check(t: _np.ndarray, strict: bool, stacklevel: int = 3) -> None:
    """One warning, or with ``strict`` the error, for epoch times reaching
    past the table's expiry."""
    if not _sundisk.past_leap_expiry(_np.ascontiguousarray(t, dtype=float).reshape(-1)):
        return
    if strict:
        raise LeapTableExpiredError(_message())
    _warnings.warn(_message(), LeapTableExpiredWarning, stacklevel=stacklevel + 1)
