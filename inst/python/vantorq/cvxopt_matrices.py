"""cvxopt dense and sparse matrices from R values, and back.

cvxopt is imported inside each function that needs it.
"""

from . import conversions
from .codes import (INT, LIST, LOGICAL, LONG, NONE, NUMERIC, STRING, UNICODE,
                    label)
from .inference import float_list
from .shapes import TList


def _cvxopt_code(typecode):
    if typecode == "d":
        return NUMERIC
    if typecode == "i":
        return LONG
    raise TypeError("complex numbers are not supported")


def matrix_to_cvxopt(matrix):
    import cvxopt
    if matrix.code not in (NONE, LOGICAL, INT, LONG, NUMERIC):
        raise TypeError("cvxopt matrices hold numbers, not %s values"
                        % label(matrix.code))
    return cvxopt.matrix(float_list(matrix), (matrix.nrow, matrix.ncol), "d")


def cvxopt_matrix_to_dict(m):
    code = _cvxopt_code(m.typecode)
    nrow, ncol = m.size
    return {"data": TList(list(m), code), "nrow": int(nrow),
            "ncol": int(ncol), "dimnames": None}


def cvxopt_sparse_matrix_to_dict(m):
    code = _cvxopt_code(m.typecode)
    nrow, ncol = m.size
    return {"i": TList(list(m.I + 1), INT),
            "j": TList(list(m.J + 1), INT),
            "v": TList(list(m.V), code),
            "nrow": int(nrow), "ncol": int(ncol), "dimnames": None}


def triplets_to_cvxopt(stm):
    """A cvxopt spmatrix from a Vantorq.simple_triplet_matrix."""
    import cvxopt
    v = stm["v"]
    if v.code in (STRING, UNICODE, LIST):
        raise TypeError("a sparse matrix holds numbers or logicals, "
                        "not %s values" % label(v.code))
    values = cvxopt.matrix(float_list(v), (len(v), 1), "d")
    rows = cvxopt.matrix(list(stm["i"]), (len(v), 1), "i") - 1
    cols = cvxopt.matrix(list(stm["j"]), (len(v), 1), "i") - 1
    return cvxopt.spmatrix(values, rows, cols, (stm["nrow"], stm["ncol"]))


conversions.register("cvxopt.sparse", triplets_to_cvxopt)
