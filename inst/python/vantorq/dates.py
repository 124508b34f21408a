"""Dates, date-times and time differences, both ways.

To R: a Date, POSIXct or difftime (a Vantorq.classed value) of a numpy
datetime64 or timedelta64 array, a Date of datetime.date values, and R's
name for a Python time zone.  From R: datetime.date and datetime.datetime
objects from R's days and seconds since the epoch, and the seconds and time
zone of a datetime.  numpy is passed in by the callers that have arrays.
"""

import datetime as _dt
import math as _math

from .codes import NUMERIC, UNICODE
from . import inference
from .records import Classed, Error
from .shapes import TList

# Nanoseconds per unit of numpy's datetime64 and timedelta64.
_NS_PER_UNIT = {"W": 604800e9, "D": 86400e9, "h": 3600e9, "m": 60e9, "s": 1e9, "ms": 1e6, "us": 1e3,
                "ns": 1.0, "ps": 1e-3, "fs": 1e-6, "as": 1e-9}
_CALENDAR_UNITS = ("Y", "M", "W", "D")
# Whole seconds per unit of the timedelta64 units of a second or more.
_SECONDS_PER_UNIT = {"W": 604800, "D": 86400, "h": 3600, "m": 60, "s": 1}
INT64_MAX = 2 ** 63 - 1
_EPOCH_ORDINAL = _dt.date(1970, 1, 1).toordinal()
_EPOCH_UTC = _dt.datetime(1970, 1, 1, tzinfo=_dt.timezone.utc)


# --- to R ------------------------------------------------------------------

def _numbers(np, values, missing):
    """A float tlist of a float array, None where `missing`."""
    if missing is None or not missing.any():
        return TList(values.tolist(), NUMERIC)
    out = values.astype(object)
    out[missing] = None
    return TList(out.tolist(), NUMERIC)


def _seconds(np, arr):
    """(seconds since the epoch as float64, missing mask) of a datetime64
    or timedelta64 array of a unit finer than a day."""
    unit, count = np.datetime_data(arr.dtype)
    missing = np.isnat(arr)
    ticks = arr.view(np.int64).astype(np.float64)
    # A "generic" unit holds only NaT.
    return ticks * (count * _NS_PER_UNIT.get(unit, 1e9) / 1e9), missing


def posixct(np, arr, tz="UTC"):
    """A POSIXct (time zone tz) of a datetime64 array; a Date for one of a
    calendar unit (days, weeks, months, years).  numpy's times have no
    time zone and count from the epoch in UTC."""
    unit, _ = np.datetime_data(arr.dtype)
    if unit in _CALENDAR_UNITS:
        return date_vector(np, arr.astype("datetime64[D]"))
    seconds, missing = _seconds(np, arr)
    return Classed(_numbers(np, seconds, missing),
                   {"tzone": tz, "class": TList(["POSIXct", "POSIXt"], UNICODE)})


def date_vector(np, arr):
    """A Date of a datetime64[D] array."""
    missing = np.isnat(arr)
    days = arr.view(np.int64).astype(np.float64)
    return Classed(_numbers(np, days, missing), {"class": "Date"})


def difftime(np, arr):
    """A difftime in seconds of a timedelta64 array; a Vantorq.error when
    a value in seconds lies beyond int64 (the seconds are computed as
    doubles, never through numpy's unit conversion, which wraps)."""
    unit, count = np.datetime_data(arr.dtype)
    if unit in ("Y", "M"):
        raise TypeError("timedelta64[%s] has no fixed length in seconds"
                        % unit)
    per_unit = _SECONDS_PER_UNIT.get(unit, 0) * count
    if per_unit > 1 and arr.size:
        ticks = arr.view(np.int64)[~np.isnat(arr)]
        if ticks.size:
            # int64 arithmetic: |tick| * per_unit would itself overflow.
            limit = INT64_MAX // per_unit
            if int(ticks.max()) > limit or int(ticks.min()) < -limit:
                return Error("a value of dtype %s is beyond the range of "
                             "int64 seconds" % arr.dtype, "timedelta64",
                             "OverflowError")
    seconds, missing = _seconds(np, arr)
    return Classed(_numbers(np, seconds, missing),
                   {"units": "secs", "class": "difftime"})


def is_date_list(items):
    """Whether items are datetime.date values (not datetimes) or None, at
    least one of them a date."""
    seen = False
    for x in items:
        if x is None:
            continue
        if type(x) is not _dt.date:
            return False
        seen = True
    return seen


def dates(items):
    """A Date of datetime.date values (None for NA)."""
    days = [None if x is None else days_from_date(x) for x in items]
    return Classed(TList(days, NUMERIC), {"class": "Date"})


# R's local time zone (Sys.timezone()), set by the R side at start-up;
# None when R does not know it.
_LOCAL_ZONE = {"name": None}


def set_local_zone(name):
    """Sets R's local time zone name ("" or None: unknown)."""
    if isinstance(name, (list, tuple)):  # a vector sent as a list
        name = name[0] if name else None
    _LOCAL_ZONE["name"] = name if isinstance(name, str) and name else None


def local_zone():
    """R's local time zone name, or None."""
    return _LOCAL_ZONE["name"]


def r_zone(name):
    """The tzone R gives date-times of the zone `name`: "" (local time) for
    R's own local zone, else the name."""
    return "" if name and name == _LOCAL_ZONE["name"] else name


def zone_name(tz):
    """R's name for a Python tzinfo (pytz, zoneinfo, dateutil, fixed
    offsets)."""
    for attr in ("zone", "key"):
        name = getattr(tz, attr, None)
        if isinstance(name, str) and name:
            return name
    text = str(tz)
    if text in ("UTC", "utc", "tzutc()"):
        return "UTC"
    try:
        offset = tz.utcoffset(None)
    except Exception:
        offset = None
    if offset is not None:
        minutes = offset.total_seconds() / 60
        if minutes == 0:
            return "UTC"
        if minutes % 60 == 0:
            # POSIX names count the other way round: Etc/GMT-2 is UTC+2.
            return "Etc/GMT%+d" % -int(minutes // 60)
    return text


# --- from R ----------------------------------------------------------------

def _missing(x):
    return x is None or (isinstance(x, float) and not _math.isfinite(x))


def dates_from_days(days, as_list):
    """datetime.date objects from R's days since 1970-01-01 (NA gives None).
    One date comes back as it is unless as_list is true."""
    out = [None if _missing(d) else _dt.date.fromordinal(int(_math.floor(d)) + _EPOCH_ORDINAL)
           for d in inference.as_list(days)]
    return out if as_list or len(out) != 1 else out[0]


def days_from_date(d):
    """R's days since 1970-01-01 for a datetime.date."""
    return float(d.toordinal() - _EPOCH_ORDINAL)


def _tzinfo(tz):
    """The tzinfo for an R time zone name; None for R's local time ("")."""
    if not tz:
        return None
    if tz in ("UTC", "GMT", "Etc/UTC", "Etc/GMT", "Z"):
        return _dt.timezone.utc
    try:
        import zoneinfo
        return zoneinfo.ZoneInfo(tz)
    except Exception:
        # A name the time zone database does not know: R reads it as UTC.
        return _dt.timezone.utc


def datetimes_from_seconds(seconds, tz, as_list):
    """datetime.datetime objects from R's seconds since the epoch in the time
    zone tz: aware datetimes for a named zone, naive local times for ""."""
    tzinfo = _tzinfo(tz)
    out = []
    for s in inference.as_list(seconds):
        if _missing(s):
            out.append(None)
            continue
        t = _EPOCH_UTC + _dt.timedelta(seconds=s)
        out.append(t.astimezone().replace(tzinfo=None) if tzinfo is None else t.astimezone(tzinfo))
    return out if as_list or len(out) != 1 else out[0]


def _zone_name(t):
    tzinfo = t.tzinfo
    for attr in ("key", "zone"):  # zoneinfo, pytz
        name = getattr(tzinfo, attr, None)
        if isinstance(name, str) and name:
            return name
    offset = t.utcoffset()
    if not offset:
        return "UTC"
    minutes = offset.total_seconds() / 60
    if minutes % 60 == 0:
        # POSIX names count the other way round: Etc/GMT-2 is two hours east.
        hours = int(minutes // 60)
        return "Etc/GMT%+d" % -hours
    return "UTC"


def seconds_from_datetime(t):
    """[seconds since the epoch, R time zone name] for a datetime.datetime;
    a naive datetime is a local time (time zone "")."""
    if not isinstance(t, _dt.datetime):
        raise TypeError("not a datetime: %r" % (t,))
    if hasattr(t, "to_pydatetime"):  # pandas: naive Timestamps count as UTC there
        t = t.to_pydatetime()
    if t.tzinfo is None or t.utcoffset() is None:
        return [t.timestamp(), ""]
    return [(t - _EPOCH_UTC).total_seconds(), _zone_name(t)]
