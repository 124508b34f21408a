"""Python values whose R form is a classed vector or a wider number:
integers beyond R's integer range, factors of categoricals, and row names
made unique.  (Dates and times: `dates`; complex numbers:
`complex_numbers`.)

Each function gives a Vantorq.classed value or a tlist for the C library
to convert; numpy is passed in by the callers that have arrays.
"""

from .builders import unique_keys
from .codes import LONG, NUMERIC, UNICODE
from .shapes import TList
from .records import Classed

R_INT_MAX = 2147483647
EXACT_DOUBLE = 2 ** 53


def _text(values):
    return TList(list(values), UNICODE)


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


def factor(codes, categories, ordered):
    """A factor (ordered: an ordered factor) from 0-based category codes
    (-1 for missing), a numpy array or a sequence, and the categories in
    order.  Codes in an array without a missing one become the factor's
    integers through the array's buffer (no Python int per element)."""
    levels = [x if isinstance(x, str) else str(x) for x in categories]
    values = None
    if hasattr(codes, "dtype") and getattr(codes, "ndim", 0) == 1 and codes.dtype.kind in "iu":
        import numpy as np
        if not (codes < 0).any():
            values = codes.astype(np.int32) + np.int32(1)
        else:
            codes = codes.tolist()
    if values is None:
        values = TList([None if c < 0 else int(c) + 1 for c in codes], LONG)
    cls = ["ordered", "factor"] if ordered else ["factor"]
    return Classed(values, {"levels": _text(levels), "class": _text(cls)})


def rownames_unique(names):
    """Row names as a character tlist, made unique the way R's
    make.unique() does (with a warning) when some repeat."""
    if len(set(names)) == len(names):
        return TList(names, UNICODE)
    return Classed(TList(unique_keys(names), UNICODE),
                   warning="repeated row names were made unique "
                   "(as make.unique() does)")


