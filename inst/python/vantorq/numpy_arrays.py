"""numpy arrays from R values and typed lists from numpy arrays.

numpy is imported inside each function, so importing this module does not
import it.
"""

from . import complex_numbers, conversions, dates, r_values
from .builders import unique_keys
from .codes import (ELEMENT_CODES, INT, LIST, LOGICAL, LONG, NONE, NUMERIC,
                    STRING)
from .inference import as_list, code_of, current, infer
from .records import DataFrame
from .shapes import TList


def values_to_numpy(values, code):
    """A 1-d numpy array of values with element code `code`: NA makes
    integers float64 (NaN) and logicals an object array (None)."""
    import numpy as np
    if type(values) is not list:
        # numpy would ask a shape object for its own __array__.
        values = list(values)
    if code == LIST or code not in ELEMENT_CODES:
        return np.fromiter(values, dtype=object, count=len(values))
    has_na = None in values
    if code == NONE:
        return np.array(values, dtype=object)
    if code == LOGICAL:
        return np.array(values, dtype=object if has_na else bool)
    if code in (INT, LONG):
        return np.array(values, dtype=np.float64 if has_na else np.int64)
    if code == NUMERIC:
        return np.array(values, dtype=np.float64)
    # strings
    if not values:
        return np.array(values, dtype=str)
    if not has_na and set(map(type, values)) <= {str}:
        return np.array(values, dtype=str)
    return np.array(values, dtype=object)


def shape_to_numpy(obj, dtype=None, copy=None):
    """numpy's view of a typed vector, matrix or array: R's dims and
    element order (R's m[i, j] is a[i - 1, j - 1]), the element type its
    values have now, NA as values_to_numpy gives it.  A matrix or array
    whose length Python changed gives its elements in one dimension."""
    if copy is False:
        raise ValueError("%s values become a numpy array only by a copy"
                         % type(obj).__name__)
    code, items = current(obj, obj.code)
    arr = values_to_numpy(items, code)
    shape = getattr(obj, "dim", None)
    order = "C"
    if shape is None and hasattr(obj, "nrow"):
        shape, order = (obj.nrow, obj.ncol), "F"
    if shape is not None:
        size = 1
        for extent in shape:
            size *= extent
        if size == len(arr):
            arr = arr.reshape(shape, order=order)
    if dtype is not None:
        arr = arr.astype(dtype, copy=False)
    return arr


def numpy_array(values):
    values = as_list(values)
    return values_to_numpy(values, code_of(values))


def matrix_to_numpy(matrix):
    return values_to_numpy(matrix, matrix.code).reshape(
        (matrix.nrow, matrix.ncol), order="F")


def numpy_vector_to_tlist(obj, code=None):
    """The R form of an array of at most one dimension: a tlist for the
    atomic types; a Vantorq.classed value for dates, times and integers
    that R can only hold as doubles; a data frame of its fields for a
    structured array; a plain list of the objects of an object array that
    hold other than scalars."""
    import numpy as np
    arr = np.asarray(obj)
    if arr.ndim == 0:
        arr = arr.reshape(1)
    elif arr.ndim > 1:
        raise ValueError("expected at most one dimension, got %d" % arr.ndim)
    kind = arr.dtype.kind
    if kind == "b":
        return TList(arr.tolist(), LOGICAL)
    if kind in "iu":
        wide = r_values.wide_integers(np, arr)
        return TList(arr.tolist(), LONG) if wide is None else wide
    if kind == "f":
        if arr.dtype.itemsize != 8:
            arr = arr.astype(np.float64)
        return TList(arr.tolist(), NUMERIC)
    if kind == "c":
        return complex_numbers.complex_values(np, arr)
    if kind in "US":
        return TList(arr.tolist(), STRING)
    if kind == "M":
        return dates.posixct(np, arr)
    if kind == "m":
        return dates.difftime(np, arr)
    if kind == "O":
        items = arr.tolist()
        if not items and code in ELEMENT_CODES:
            return TList(items, code)
        return object_values(items)
    if kind == "V" and arr.dtype.names:
        return structured_frame(arr)
    raise TypeError("numpy dtype %s is not supported" % arr.dtype)


def object_values(items):
    """The R form of the items of an object array or column: a tlist when
    they share a scalar type, a Date of dates, else the items themselves
    (a list, converted element by element)."""
    try:
        inferred, values = infer(items)
    except TypeError:
        if dates.is_date_list(items):
            return dates.dates(items)
        return list(items)
    return TList(values, inferred)


def structured_frame(arr):
    """A data frame of the fields of a 1-d structured array."""
    names = list(arr.dtype.names)
    frame = DataFrame()
    for key, name in zip(unique_keys(names), names):
        frame[key] = numpy_vector_to_tlist(arr[name])
    frame.rownames = None
    frame.colnames = names
    frame.dim = (int(arr.shape[0]), len(names))
    return frame


def _no_matrix_form(arr):
    if arr.dtype.kind in "Mm" or arr.dtype.names:
        raise TypeError("a numpy array of dtype %s with more than one "
                        "dimension has no R form" % arr.dtype)


def numpy_array_to_tlist(arr, code=None):
    import numpy as np
    arr = np.asarray(arr)
    _no_matrix_form(arr)
    return {"values": numpy_vector_to_tlist(arr.reshape(-1), code),
            "dim": TList([int(d) for d in arr.shape], INT)}


def numpy_matrix_to_dict(m):
    import numpy as np
    arr = np.asarray(m)
    if arr.ndim != 2:
        raise ValueError("expected a 2-d array, got %d dimensions" % arr.ndim)
    _no_matrix_form(arr)
    return {"data": numpy_vector_to_tlist(arr.reshape(-1)),
            "nrow": int(arr.shape[0]), "ncol": int(arr.shape[1]),
            "dimnames": None}


conversions.register("numpy", shape_to_numpy)
