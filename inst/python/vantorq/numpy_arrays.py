"""numpy arrays from R values and typed lists from numpy arrays.

numpy is imported inside each function, so importing this module does not
import it.
"""

from .codes import (ELEMENT_CODES, INT, LIST, LOGICAL, LONG, NONE, NUMERIC,
                    STRING)
from .inference import as_list, code_of, infer
from .shapes import TList


def values_to_numpy(values, code):
    """A 1-d numpy array of values with element code `code`: NA makes
    integers float64 (NaN) and logicals an object array (None)."""
    import numpy as np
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


def numpy_array(values):
    values = as_list(values)
    return values_to_numpy(values, code_of(values))


def matrix_to_numpy(matrix):
    return values_to_numpy(matrix, matrix.code).reshape(
        (matrix.nrow, matrix.ncol), order="F")


def numpy_vector_to_tlist(obj, code=None):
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
        return TList(arr.tolist(), LONG)
    if kind == "f":
        if arr.dtype.itemsize != 8:
            arr = arr.astype(np.float64)
        return TList(arr.tolist(), NUMERIC)
    if kind == "c":
        raise TypeError("complex numbers are not supported")
    if kind in "US":
        return TList(arr.tolist(), STRING)
    if kind in "Mm":
        missing = np.isnat(arr)
        text = arr.astype(str).astype(object)
        text[missing] = None
        return TList(text.tolist(), STRING)
    if kind == "O":
        items = arr.tolist()
        if not items and code in ELEMENT_CODES:
            return TList(items, code)
        inferred, items = infer(items)
        return TList(items, inferred)
    raise TypeError("numpy dtype %s is not supported" % arr.dtype)


def numpy_array_to_tlist(arr, code=None):
    import numpy as np
    arr = np.asarray(arr)
    return {"values": numpy_vector_to_tlist(arr.reshape(-1), code),
            "dim": TList([int(d) for d in arr.shape], INT)}


def numpy_matrix_to_dict(m):
    import numpy as np
    arr = np.asarray(m)
    if arr.ndim != 2:
        raise ValueError("expected a 2-d array, got %d dimensions" % arr.ndim)
    return {"data": numpy_vector_to_tlist(arr.reshape(-1)),
            "nrow": int(arr.shape[0]), "ncol": int(arr.shape[1]),
            "dimnames": None}
