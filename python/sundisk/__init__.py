"""Where the Sun stands, for solar observers.

For instants and an observing site, the Sun-viewer distance, the
heliographic longitude L0 and latitude B0 of the disk centre, the viewer's
velocity relative to the Sun, the Carrington number, the position angle P,
the apparent radius, the light time, the Stonyhurst longitude and the
viewer's Earth-fixed position, seen from the Earth's centre and from the
site, or from any one observer (a body of the table, a site, a spacecraft's
state in a frame of solar physics); read from JPL ephemeris tables.

Conventions
-----------
Epoch time
    Seconds on the TAI scale since 1977-01-01 00:00:00 TAI (Julian date
    2443144.5): the float every function returns for an instant.
Times in
    ``numpy.datetime64`` (UTC, as numpy counts it: every day 86400 s; the
    library adds the leap seconds), ``datetime.datetime`` (naive: UTC; aware:
    converted), strings in any notation the program reads,
    ``astropy.time.Time`` (read through its TAI two-part Julian date), and
    numbers with ``time_format=`` saying what they count (``"unix"``,
    ``"jd"`` or ``"mjd"`` with ``scale=``, ``"tai"`` for epoch times), or
    arrays of any of them.  A number without ``time_format`` is refused.
    The iau and almanac models read UTC before 1972 as it ran (its
    fractional offsets and rates) and UT before 1960 as UT1, as the
    program does with ``-model``; the classic model, whole-second UTC.
Sites
    Longitude east positive and geodetic latitude north positive, degrees;
    altitude in metres; the ranges, the default site and the checks are the
    library's.  ``SUNDISK_SITE`` (``"LON LAT ALT"``) replaces the default
    as it does for the program.
Observers
    ``observe(times, observer=...)``: a body name (``"mars"``, ``"emb"``,
    ...; :data:`BODIES`), ``Site(lon, lat, alt)``, or
    ``State(frame, position, velocity=None)`` in one of :data:`FRAMES`
    (km and km/s; hgs and hgc: degrees, degrees, km); arrays broadcast
    against the times.  The result is an ``ObserverView(epoch_s, view)``.
Points
    ``convert_points(times, a, b, from_frame=..., to_frame=..., observer=...)``:
    helioprojective, heliographic (Stonyhurst, Carrington) and heliocentric
    coordinates of points on the disk, with mu, the distance from the limb,
    the position angle and whether each lies on the visible disk;
    ``rotate_points`` turns them with the differential rotation.
Models
    ``"classic"`` (prime meridian 84.1 deg at J2000, geometric directions,
    a rigidly rotating Earth), ``"iau"`` (IAU 2015 meridian, light time from
    the nearest point of the solar surface, WGS84 site with IAU 2006/2000A
    and the Earth rotation angle) and ``"almanac"`` (iau with the aberration
    of the viewer's whole velocity).  P and the apparent radius are the
    same in every model.
Tables
    ``SUNDISK_TABLE`` names the default table, as for the program.

Errors
------
ValueError
    A text that is not a date, a number given as an instant without
    ``time_format``, an unknown zone, a site outside its ranges, an unknown
    model or body, an instant that is not finite.
OSError
    A table or an EOP file that cannot be opened or is not one.
LeapTableExpiredError
    A subclass of ValueError: with ``strict=True``, an instant past the
    expiry of the leap-second table in use (:func:`leap_table`); without
    it such instants are computed, and a ``LeapTableExpiredWarning`` (a
    UserWarning) says so once per call.
EphemerisError
    A subclass of RuntimeError: a table could not give a state (the instant
    lies outside its span, or the table is damaged).

Every message is the library's where the library has one.  Nothing is
printed.
"""
from __future__ import annotations

from . import _config
from ._eop import EOP
from ._leaps import LeapTable, LeapTableExpiredError, LeapTableExpiredWarning, leap_table
from ._observe import (MODELS, NOMINAL_RSUN_KM, Observation, ObserverView, View, carrington_time,
                       observe)
from ._observers import BODIES, FRAMES, HeaderInfo, Site, State, read_header
from ._points import (POINT_FRAMES, RATES, Points, convert_points, differential_rotation,
                      rotate_points, viewer_numbers)
from ._sites import DEFAULT_ALT_M, DEFAULT_LAT_DEG, DEFAULT_LON_DEG, read_site
from ._sundisk import EphemerisError
from ._tables import Body, Table, default_table_path
from ._times import (EPOCH_JD, SCALES, TIME_FORMATS, format_time, parse_time, to_datetime64,
                     to_epoch)

EphemerisError.__module__ = __name__
for _public in (Observation, ObserverView, HeaderInfo, Site, State, Body, Table, Points, EOP,
                LeapTable, LeapTableExpiredError, LeapTableExpiredWarning):
    _public.__module__ = __name__
del _public

__version__ = _config.version

__all__ = [
    "BODIES",
    "Body",
    "EOP",
    "EphemerisError",
    "FRAMES",
    "HeaderInfo",
    "LeapTable",
    "LeapTableExpiredError",
    "LeapTableExpiredWarning",
    "Observation",
    "ObserverView",
    "POINT_FRAMES",
    "Points",
    "RATES",
    "Site",
    "State",
    "Table",
    "View",
    "carrington_time",
    "convert_points",
    "default_table_path",
    "differential_rotation",
    "format_time",
    "leap_table",
    "observe",
    "parse_time",
    "read_header",
    "read_site",
    "rotate_points",
    "to_datetime64",
    "to_epoch",
    "viewer_numbers",
]
