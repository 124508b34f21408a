"""Python values whose R form is a classed vector or a wider number:
dates and times (numpy datetime64 and timedelta64, datetime.date),
categoricals, complex numbers, and integers beyond R's integer range.

Each function takes a numpy array (or a list of dates) and gives a
Vantorq.classed value or a tlist for the C library to convert.  numpy is
passed in or imported inside the functions.
"""

import datetime as _dt

from .builders import unique_keys
from .codes import COMPLEX, LONG, NUMERIC, UNICODE
from .shapes import TList
from .records import Classed, Error

R_INT_MAX = 2147483647
EXACT_DOUBLE = 2 ** 53

# Nanoseconds per unit of numpy's datetime64 and timedelta64.
_NS_PER_UNIT = {"W": 604800e9, "D": 86400e9, "h": 3600e9, "m": 60e9, "s": 1e9, "ms": 1e6, "us": 1e3,
                "ns": 1.0, "ps": 1e-3, "fs": 1e-6, "as": 1e-9}
_CALENDAR_UNITS = ("Y", "M", "W", "D")
# Whole seconds per unit of the timedelta64 units of a second or more.
_SECONDS_PER_UNIT = {"W": 604800, "D": 86400, "h": 3600, "m": 60, "s": 1}
INT64_MAX = 2 ** 63 - 1
_EPOCH = _dt.date(1970, 1, 1)


def _text(values):
    return TList(list(values), UNICODE)


def _numbers(np, values, missing):
    """A float tlist of a float array, None where `missing`."""
    if missing is None or not missing.any():
        return TList(values.tolist(), NUMERIC)
    out = values.astype(object)
    out[missing] = None
    return TList(out.tolist(), NUMERIC)


def wide_integers(np, arr):
    """An integer array as R sees it: a tlist of R integers when every value
    fits R's integer range, else doubles (with a warning when a value lies
    beyond 2^53 and so is rounded).  None for arrays that fit (the caller
    makes the integer tlist)."""
    if arr.size == 0:
        return None
    low, high = arr.min(), arr.max()
    if low >= -R_INT_MAX and high <= R_INT_MAX:
        return None
    doubles = arr.astype(np.float64)
    values = TList(doubles.tolist(), NUMERIC)
    if (high > EXACT_DOUBLE or low < -EXACT_DOUBLE) and _rounded(np, arr, doubles):
        return Classed(values, warning="integers beyond 2^53 were rounded "
                       "to the nearest double")
    return values


def _rounded(np, arr, doubles):
    """Whether some integer of `arr` differs from its double."""
    # A double at the type's upper bound (2^63, 2^64) came from rounding;
    # every other double of an integer array converts back exactly.
    top = float(np.iinfo(arr.dtype).max) + 1.0
    if (doubles >= top).any():
        return True
    return bool((doubles.astype(arr.dtype) != arr).any())


def complex_values(np, arr):
    """A complex tlist of a complex array."""
    return TList(arr.astype(np.complex128).tolist(), COMPLEX)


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
                   {"tzone": tz, "class": _text(["POSIXct", "POSIXt"])})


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
    days = [None if x is None else float((x - _EPOCH).days) for x in items]
    return Classed(TList(days, NUMERIC), {"class": "Date"})


def factor(codes, categories, ordered):
    """A factor (ordered: an ordered factor) from 0-based category codes
    (-1 for missing) and the categories in order."""
    levels = [x if isinstance(x, str) else str(x) for x in categories]
    values = TList([None if c < 0 else int(c) + 1 for c in codes], LONG)
    cls = ["ordered", "factor"] if ordered else ["factor"]
    return Classed(values, {"levels": _text(levels), "class": _text(cls)})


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


def rownames_unique(names):
    """Row names as a character tlist, made unique the way R's
    make.unique() does (with a warning) when some repeat."""
    if len(set(names)) == len(names):
        return TList(names, UNICODE)
    return Classed(TList(unique_keys(names), UNICODE),
                   warning="repeated row names were made unique "
                   "(as make.unique() does)")

