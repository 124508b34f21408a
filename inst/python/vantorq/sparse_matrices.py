"""scipy sparse matrices from simple triplet matrices and from the parts of
Matrix's sparse matrices, and simple triplet matrices from scipy's.

numpy and scipy are imported inside each function that needs them.
"""

from . import conversions
from .builders import dims_of, normalise_dimnames
from .codes import INT, LIST, LOGICAL, LONG, STRING, UNICODE, label
from .inference import as_list
from .numpy_arrays import numpy_vector_to_tlist
from .shapes import TList


def triplet_values(stm, np):
    """The v of a simple triplet matrix as a numpy array: bool, int64 or
    float64 (NA has no place in bool or integer storage: NaN instead)."""
    v = stm["v"]
    code = v.code
    if code in (STRING, UNICODE, LIST):
        raise TypeError("a sparse matrix holds numbers or logicals, "
                        "not %s values" % label(code))
    if None in v:
        return np.array(v, dtype=np.float64)
    if code == LOGICAL:
        return np.array(v, dtype=bool)
    if code in (INT, LONG):
        return np.array(v, dtype=np.int64)
    return np.array(v, dtype=np.float64)


def triplets_to_scipy(stm, fmt):
    """The scipy sparse matrix in format `fmt` ("coo", "csr", ...) of a
    Vantorq.simple_triplet_matrix."""
    import numpy as np
    import scipy.sparse as sparse
    i = np.asarray(stm["i"], dtype=np.int64) - 1
    j = np.asarray(stm["j"], dtype=np.int64) - 1
    v = triplet_values(stm, np)
    m = sparse.coo_matrix((v, (i, j)), shape=(stm["nrow"], stm["ncol"]))
    return m if fmt == "coo" else m.asformat(fmt)


def scipy_sparse_from_arrays(indices, v, shape, fmt):
    """triplets_to_scipy from numpy arrays: indices (i, j) 1-based int64,
    the values in the dtype triplet_values gives, shape (nrow, ncol,
    dimnames)."""
    import numpy as np
    import scipy.sparse as sparse
    nrow, ncol, dimnames = shape
    normalise_dimnames(dimnames)
    i = np.asarray(indices[0], dtype=np.int64) - 1
    j = np.asarray(indices[1], dtype=np.int64) - 1
    m = sparse.coo_matrix((v, (i, j)),
                          shape=(dims_of(nrow)[0], dims_of(ncol)[0]))
    return m if fmt == "coo" else m.asformat(fmt)


def scipy_sparse_matrix_to_dict(m):
    coo = m.tocoo()
    nrow, ncol = coo.shape
    return {"i": TList((coo.row.astype("int64") + 1).tolist(), INT),
            "j": TList((coo.col.astype("int64") + 1).tolist(), INT),
            "v": numpy_vector_to_tlist(coo.data),
            "nrow": int(nrow), "ncol": int(ncol), "dimnames": None}


def sparse_from_parts(fmt, values, first, second, dim, dtype):
    """A scipy sparse matrix from the slots of a general Matrix sparse
    matrix: "csc" (values, row indices i, column pointers p), "csr" (values,
    column indices j, row pointers p) or "coo" (values, i, j), all 0-based,
    with values of the numpy dtype named."""
    import numpy as np
    from scipy import sparse
    shape = tuple(int(d) for d in as_list(dim))
    data = np.asarray(as_list(values), dtype=dtype)
    a = np.asarray(as_list(first), dtype=np.int32)
    b = np.asarray(as_list(second), dtype=np.int32)
    if fmt == "coo":
        return sparse.coo_matrix((data, (a, b)), shape=shape)
    make = sparse.csc_matrix if fmt == "csc" else sparse.csr_matrix
    return make((data, a, b), shape=shape)


conversions.register("scipy.sparse", triplets_to_scipy)
