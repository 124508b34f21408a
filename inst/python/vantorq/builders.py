"""The builders the C library calls to make shape objects from R values
(trees: `nltk_trees`)."""

from .codes import ELEMENT_CODES, FACTOR, INT, LIST, NONE, UNICODE, check_code
from .inference import as_list, infer, str_list
from .shapes import Array, Matrix, TList, TTuple, Vector
from .records import Classed, DataFrame, SimpleTripletMatrix


def typed(values):
    """A tlist from values that may already carry an element code."""
    if isinstance(values, (TList, Vector, TTuple)):
        if type(values) is TList:
            return values
        return TList(values, values.code)
    code, items = infer(as_list(values))
    return TList(items, code)


def _names_list(names):
    if names is None:
        return None
    if isinstance(names, (str, bytes)):
        return [names]
    return list(names)


def make_vector_builders(code):
    """(vec, tlist, ttuple) builders for element code `code`.

    vec and tlist are marked `moves_items`: for a long vector the C library
    calls them with an empty list and then moves the items of its own new
    list into the (empty) result, so that no element is copied twice."""
    def vec(values, names=None):
        return Vector(as_list(values), code, _names_list(names))

    def tlist(values):
        return TList(as_list(values), code)

    vec.moves_items = tlist.moves_items = True

    def ttuple(values):
        return TTuple(as_list(values), code)

    return vec, tlist, ttuple


def _dimnames_entry(entry):
    if entry is None:
        return None
    return TList(str_list(entry), UNICODE)


def normalise_dimnames(dimnames, ndim=2):
    """(list of ndim entries each None or a tlist of str, names of the
    dimnames or None); (None, None) when no dimension has names."""
    if dimnames is None:
        return None, None
    labels = None
    if isinstance(dimnames, dict):
        labels = str_list(list(dimnames.keys()))
        entries = list(dimnames.values())
    elif isinstance(dimnames, (list, tuple)):
        entries = list(dimnames)
        if isinstance(dimnames, Vector) and dimnames._has_names():
            labels = str_list(dimnames.names)
    else:
        raise TypeError("dimnames must be None, a list or a dict")
    if not entries:
        return None, None
    if len(entries) != ndim:
        raise ValueError("dimnames must have %d entries, got %d"
                         % (ndim, len(entries)))
    entries = [_dimnames_entry(e) for e in entries]
    if all(e is None for e in entries):
        return None, None
    return entries, labels


def dims_of(dims):
    """Dimensions as a tuple of int."""
    return tuple(int(d) for d in as_list(dims))


def make_matrix_builder(code):
    def matrix(values, dims, dimnames=None):
        nrow, ncol = dims_of(dims)
        entries, labels = normalise_dimnames(dimnames)
        if entries is not None:
            for entry, extent in zip(entries, (nrow, ncol)):
                if entry is not None and len(entry) != extent:
                    raise ValueError("dimnames do not match the matrix "
                                     "dimensions %d x %d" % (nrow, ncol))
        return Matrix(as_list(values), nrow, ncol, entries, labels, code)
    return matrix


def new_array(values, dims, dimnames=None, code=NONE):
    code = check_code(code, ELEMENT_CODES + (LIST, FACTOR))
    if code == FACTOR:
        code = UNICODE
    return Array(as_list(values), dims_of(dims), dimnames, code)


def unique_keys(names):
    """names made unique by appending .1, .2, ... to repeats."""
    seen = set()
    keys = []
    for name in names:
        key, n = name, 1
        while key in seen:
            key = "%s.%d" % (name, n)
            n += 1
        seen.add(key)
        keys.append(key)
    return keys


def is_column_array(column):
    """Whether column is a one-dimensional numpy or pandas array (the R
    interface makes such columns for pandas: categoricals, date-times)."""
    if isinstance(column, (list, tuple, dict, str, bytes)):
        return False
    shape = getattr(column, "shape", None)
    return hasattr(column, "dtype") and isinstance(shape, tuple) and len(shape) == 1


def frame_column(column):
    """One column of a data frame: a tlist, a matrix, or a plain list of
    arbitrary objects."""
    if isinstance(column, (TList, Vector, TTuple)):
        return typed(column)
    if isinstance(column, Matrix):
        return column  # a matrix column stays a matrix, one row per row
    if is_column_array(column) or isinstance(column, Classed):
        return column  # an array made for pandas, a classed R vector
    values = as_list(column)
    try:
        code, items = infer(values)
    except TypeError:
        return list(values)
    return TList(items, code)


def _automatic_rownames(rownames, nrow):
    if rownames is None:
        return True
    if (len(rownames) == 2 and rownames[0] is None
            and isinstance(rownames[1], int) and rownames[1] < 0):
        return True  # R's compact form c(NA, -n)
    return (len(rownames) == nrow
            and set(map(type, rownames)) <= {int}
            and rownames == list(range(1, nrow + 1)))


def new_data_frame(columns, rownames=None, colnames=None, dim=None):
    if columns is None:
        columns = {}
    if isinstance(columns, dict):
        keys = list(columns.keys())
        values = list(columns.values())
    else:
        values = list(as_list(columns))
        keys = None
    if colnames is None:
        colnames = str_list(keys if keys is not None
                            else ["V%d" % (k + 1) for k in range(len(values))])
    else:
        colnames = str_list(colnames)
    if len(colnames) != len(values):
        raise ValueError("%d column names for %d columns"
                         % (len(colnames), len(values)))
    if keys is None or (len(keys) == len(colnames)
                        and set(keys) == set(colnames)
                        and len(set(colnames)) == len(colnames)):
        # The column dict is keyed by the names themselves: keep the
        # order the names give.
        if keys is not None:
            values = [columns[name] for name in colnames]
        keys = unique_keys(colnames)
    frame = DataFrame()
    for key, column in zip(keys, values):
        frame[key] = frame_column(column)
    if dim is not None:
        nrow = dims_of(dim)[0]
    elif frame:
        first = next(iter(frame.values()))
        nrow = (first.nrow if isinstance(first, Matrix)
                else len(first["data"]) if isinstance(first, Classed)
                else len(first))
    elif rownames is not None:
        nrow = len(as_list(rownames))
    else:
        nrow = 0
    rows = None if rownames is None else list(as_list(rownames))
    frame.rownames = None if _automatic_rownames(rows, nrow) else rows
    if frame.rownames is not None:
        nrow = len(frame.rownames)
    frame.colnames = colnames
    frame.dim = (nrow, len(frame))
    return frame


def _index_list(x):
    values = as_list(x)
    if set(map(type, values)) <= {int}:
        return TList(values, INT)
    return TList(list(map(int, values)), INT)


def simple_triplet_matrix_from_dict(components):
    stm = SimpleTripletMatrix()
    stm["i"] = _index_list(components.get("i", []))
    stm["j"] = _index_list(components.get("j", []))
    stm["v"] = typed(components.get("v", []))
    if not len(stm["i"]) == len(stm["j"]) == len(stm["v"]):
        raise ValueError("i, j and v must have the same length")
    stm["nrow"] = dims_of(components["nrow"])[0]
    stm["ncol"] = dims_of(components["ncol"])[0]
    stm["dimnames"] = normalise_dimnames(components.get("dimnames"))[0]
    return stm
