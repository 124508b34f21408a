# Python half of the Vantorq bridge.
#
# The R package executes the whole text of this file in the embedded
# interpreter's __main__ module when it starts.  Everything is built inside
# _vantorq_setup() so that the only name left in __main__ is __R__, a small
# namespace object whose attributes are the entry points the C library calls.
#
# Start-up must stay cheap and must not depend on optional libraries: numpy,
# pandas, scipy, cvxopt and nltk are imported only inside the helpers that
# need them, and the classification code merely peeks at sys.modules (an
# object of a library that was never imported cannot exist).
#
# Element type codes shared with the C library:
#   0 NONE, 2 LIST, 10 LOGICAL, 12 INT, 13 LONG, 14 NUMERIC, 16 STRING,
#   17 UNICODE.  None inside a list of values stands for R's NA.


def _vantorq_setup():
    import sys

    NONE, LIST, LOGICAL, INT, LONG, NUMERIC, STRING, UNICODE = (
        0, 2, 10, 12, 13, 14, 16, 17)
    FACTOR = 11  # only meaningful to new_array(): factor levels arrive as str

    # Container codes returned by get_container_type().
    VECTOR, TLIST, TTUPLE, NUMPY_VECTOR = 100, 120, 130, 140
    MATRIX, NUMPY_MATRIX, CVXOPT_MATRIX = 200, 220, 230
    ARRAY, NUMPY_ARRAY = 300, 310
    PLAIN_LIST, PLAIN_TUPLE, NLTK_TREE, TREE = 400, 401, 410, 411
    SLAM, CVXOPT_SPARSE = 420, 421
    PLAIN_DICT, DATA_FRAME, PANDAS_DATA_FRAME, PYTHON_OBJECT = 430, 500, 510, 700
    SPARSE_FORMATS = {"bsr": 422, "coo": 423, "csc": 424, "csr": 425,
                      "dia": 426, "dok": 427, "lil": 428}

    ELEMENT_CODES = (NONE, LOGICAL, INT, LONG, NUMERIC, STRING, UNICODE)
    CODE_LABELS = {NONE: "none", LIST: "list", LOGICAL: "bool", INT: "int",
                   LONG: "long", NUMERIC: "float", STRING: "string",
                   UNICODE: "unicode"}
    NoneType = type(None)
    NAN = float("nan")
    PLAIN_SCALARS = (bool, int, float, str, bytes, NoneType)
    SCALAR_TYPES = frozenset(PLAIN_SCALARS)

    def _named(name):
        # The C library recognises these classes by comparing the type's
        # tp_name with the whole dotted string, so both __name__ and
        # __qualname__ carry it.
        def rename(cls):
            cls.__name__ = name
            cls.__qualname__ = name
            return cls
        return rename

    def _as_list(values):
        """Values as a sequence; a lone scalar (an R vector of length one
        arrives that way) becomes a one-element list."""
        if isinstance(values, (list, tuple)):
            return values
        if values is None or isinstance(values, (str, bytes, int, float)):
            return [values]
        if isinstance(values, dict):
            return list(values.values())
        return list(values)

    def _check_code(code, allowed):
        if type(code) is not int:
            try:
                code = int(code)
            except (TypeError, ValueError):
                raise TypeError("invalid element type code %r" % (code,))
        if code not in allowed:
            raise TypeError("unsupported element type code %r" % (code,))
        return code

    # ------------------------------------------------------------------
    # Shape classes
    # ------------------------------------------------------------------

    @_named("Vantorq.tlist")
    class _TList(list):
        """A list whose items share one element type (plain scalars or None),
        so the C side can turn it into an atomic R vector."""
        __slots__ = ("code",)

        def __init__(self, values=(), code=NONE):
            list.__init__(self, values)
            self.code = code

        def _r_type(self):
            return STRING if self.code == UNICODE else self.code

        def __repr__(self):
            return "Vantorq.tlist<%s>(%s)" % (
                CODE_LABELS.get(self.code, self.code), list.__repr__(self))

    @_named("Vantorq.ttuple")
    class _TTuple(tuple):
        """Tuple counterpart of Vantorq.tlist."""

        def __new__(cls, values=(), code=NONE):
            self = tuple.__new__(cls, values)
            self.code = code
            return self

        def _r_type(self):
            return STRING if self.code == UNICODE else self.code

        def __repr__(self):
            return "Vantorq.ttuple<%s>(%s)" % (
                CODE_LABELS.get(self.code, self.code), tuple.__repr__(self))

    @_named("Vantorq.vector")
    class _Vector(list):
        """An R atomic vector: typed values plus optional names."""
        __slots__ = ("names", "code")

        def __init__(self, values=(), code=NONE, names=None):
            list.__init__(self, values)
            self.code = code
            self.names = names

        def _r_type(self):
            return STRING if self.code == UNICODE else self.code

        def _has_names(self):
            return self.names is not None and len(self.names) > 0

        def __repr__(self):
            text = "Vantorq.vector<%s>(%s" % (
                CODE_LABELS.get(self.code, self.code), list.__repr__(self))
            if self._has_names():
                text += ", names=%r" % (list(self.names),)
            return text + ")"

    @_named("Vantorq.matrix")
    class _Matrix(list):
        """An R matrix: the values in column-major order plus its shape."""
        __slots__ = ("nrow", "ncol", "dimnames", "dimnames_names", "code")

        def __init__(self, values, nrow, ncol, dimnames=None,
                     dimnames_names=None, code=NONE):
            list.__init__(self, values)
            if len(self) != nrow * ncol:
                raise ValueError("a %d x %d matrix needs %d values, got %d"
                                 % (nrow, ncol, nrow * ncol, len(self)))
            self.nrow = nrow
            self.ncol = ncol
            self.dimnames = dimnames
            self.dimnames_names = dimnames_names
            self.code = code

        def to_r(self):
            # Converted without simplification on the R side, so the data
            # must be a tlist (atomic vector) unless this is a list matrix.
            if self.code == LIST:
                data = list(self)
            else:
                data = _TList(self, self.code)
            return {"data": data, "nrow": self.nrow, "ncol": self.ncol,
                    "dimnames": None if self.dimnames is None
                    else list(self.dimnames)}

        def to_list_of_list(self):
            nrow = self.nrow
            if nrow == 0:
                return []
            # Row r of a column-major matrix is every nrow-th value from r.
            return [self[r::nrow] for r in range(nrow)]

        def __repr__(self):
            return "Vantorq.matrix<%s>(%d x %d, %s, dimnames=%r)" % (
                CODE_LABELS.get(self.code, self.code), self.nrow, self.ncol,
                list.__repr__(self), self.dimnames)

    @_named("Vantorq.array")
    class _Array(list):
        """An R array of any rank: values in row-major (C) order and dims."""
        __slots__ = ("dim", "dimnames", "code")

        def __init__(self, values, dim, dimnames=None, code=NONE):
            list.__init__(self, values)
            size = 1
            for extent in dim:
                size *= extent
            if len(self) != size:
                raise ValueError("an array of dim %r needs %d values, got %d"
                                 % (dim, size, len(self)))
            self.dim = dim
            self.dimnames = dimnames
            self.code = code

        def to_numpy(self):
            return _values_to_numpy(self, self.code).reshape(self.dim)

        def to_r(self):
            values = list(self) if self.code == LIST else _TList(self, self.code)
            return {"values": values, "dim": _TList(self.dim, INT)}

        def __repr__(self):
            return "Vantorq.array<%s>(dim=%r, %s)" % (
                CODE_LABELS.get(self.code, self.code), self.dim,
                list.__repr__(self))

    @_named("Vantorq.simple_triplet_matrix")
    class _SimpleTripletMatrix(dict):
        """A sparse matrix in triplet form: keys i, j (1-based tlists), v
        (tlist), nrow, ncol, dimnames."""
        __slots__ = ()

        def to_r(self):
            dimnames = self["dimnames"]
            return {"i": self["i"], "j": self["j"], "v": self["v"],
                    "nrow": self["nrow"], "ncol": self["ncol"],
                    "dimnames": None if dimnames is None else list(dimnames)}

        def _numeric_values(self, np):
            v = self["v"]
            code = v.code
            if code in (STRING, UNICODE, LIST):
                raise TypeError("a sparse matrix holds numbers or logicals, "
                                "not %s values" % CODE_LABELS[code])
            if None in v:
                # NA has no place in bool/int storage: fall back to NaN.
                return np.array(v, dtype=np.float64)
            if code == LOGICAL:
                return np.array(v, dtype=bool)
            if code in (INT, LONG):
                return np.array(v, dtype=np.int64)
            return np.array(v, dtype=np.float64)

        def to_coo(self):
            import numpy as np
            import scipy.sparse as sparse
            i = np.asarray(self["i"], dtype=np.int64) - 1
            j = np.asarray(self["j"], dtype=np.int64) - 1
            v = self._numeric_values(np)
            return sparse.coo_matrix((v, (i, j)),
                                     shape=(self["nrow"], self["ncol"]))

        def _as_format(self, fmt):
            return self.to_coo().asformat(fmt)

        def to_bsr(self):
            return self._as_format("bsr")

        def to_csc(self):
            return self._as_format("csc")

        def to_csr(self):
            return self._as_format("csr")

        def to_dia(self):
            return self._as_format("dia")

        def to_dok(self):
            return self._as_format("dok")

        def to_lil(self):
            return self._as_format("lil")

        def to_cvxopt_sparse_matrix(self):
            import cvxopt
            v = self["v"]
            if v.code in (STRING, UNICODE, LIST):
                raise TypeError("a sparse matrix holds numbers or logicals, "
                                "not %s values" % CODE_LABELS[v.code])
            values = cvxopt.matrix(_float_list(v), (len(v), 1), "d")
            rows = cvxopt.matrix(list(self["i"]), (len(v), 1), "i") - 1
            cols = cvxopt.matrix(list(self["j"]), (len(v), 1), "i") - 1
            return cvxopt.spmatrix(values, rows, cols,
                                   (self["nrow"], self["ncol"]))

        def __repr__(self):
            return "Vantorq.simple_triplet_matrix(%d x %d, %d entries)" % (
                self["nrow"], self["ncol"], len(self["v"]))

    @_named("Vantorq.data_frame")
    class _DataFrame(dict):
        """An R data frame: maps a unique key per column to its values
        (tlist, or a plain list for list columns).  `colnames` holds the
        column names as R shows them, `rownames` None for automatic row
        names, `dim` (nrow, ncol)."""
        __slots__ = ("rownames", "colnames", "dim")

        def to_pandas(self):
            try:
                import pandas as pd
                import numpy as np
            except ImportError:
                return None
            data = {key: _pandas_column(np, pd, column)
                    for key, column in self.items()}
            nrow = self.dim[0]
            if self.rownames is None:
                index = pd.RangeIndex(nrow)
            else:
                index = pd.Index(list(self.rownames))
            frame = pd.DataFrame(data, index=index, columns=list(self.keys()))
            frame.columns = list(self.colnames)
            return frame

        def to_r(self):
            rownames = None
            if self.rownames is not None:
                rownames = _TList(_str_list(self.rownames), UNICODE)
            return {"data": dict(self), "rownames": rownames,
                    "colnames": _TList(_str_list(self.colnames), UNICODE)}

        def __repr__(self):
            return "Vantorq.data_frame(%d x %d, colnames=%r)" % (
                self.dim[0], self.dim[1], list(self.colnames))

    @_named("Vantorq.Tree")
    class _Tree(dict):
        """A labelled tree: exactly the keys "value" and "children"; children
        are str leaves or nested Vantorq.Tree."""
        __slots__ = ()

        def to_nltk_tree(self):
            from nltk.tree import Tree
            children = [child.to_nltk_tree() if isinstance(child, _Tree)
                        else child for child in self["children"]]
            return Tree(self["value"], children)

        def __repr__(self):
            return "Vantorq.Tree(%r, %r)" % (self["value"], self["children"])

    @_named("Vantorq.error")
    class _Error(object):
        """An error raised on the Python side, to be signalled in R."""

        def __init__(self, message="", domain="", error_type=""):
            self.message = message
            self.domain = domain
            self.error_type = error_type

        def to_r(self):
            def text(x):
                return "" if x is None else str(x)
            return {"message": text(self.message), "domain": text(self.domain),
                    "error_type": text(self.error_type)}

        def __str__(self):
            return "" if self.message is None else str(self.message)

        def __repr__(self):
            return "Vantorq.error(message=%r, domain=%r, error_type=%r)" % (
                self.message, self.domain, self.error_type)

    # ------------------------------------------------------------------
    # Element type inference for untyped values
    # ------------------------------------------------------------------

    kind_cache = {}

    def _kind_of(t):
        """One letter per value type: b bool, i integer, f float, s str,
        y bytes, c complex, n missing, o anything else."""
        kind = kind_cache.get(t)
        if kind is not None:
            return kind
        if t is NoneType:
            kind = "n"
        elif issubclass(t, bool):
            kind = "b"
        elif issubclass(t, int):
            kind = "i"
        elif issubclass(t, float):
            kind = "f"
        elif issubclass(t, str):
            kind = "s"
        elif issubclass(t, bytes):
            kind = "y"
        elif issubclass(t, complex):
            kind = "c"
        elif t.__name__ in ("NAType", "NaTType"):  # pandas' missing markers
            kind = "n"
        else:
            kind = "o"
            np = sys.modules.get("numpy")
            if np is not None:
                if issubclass(t, np.bool_):
                    kind = "b"
                elif issubclass(t, np.integer):
                    kind = "i"
                elif issubclass(t, np.floating):
                    kind = "f"
                elif issubclass(t, np.complexfloating):
                    kind = "c"
        kind_cache[t] = kind
        return kind

    def _infer(items):
        """(element code, items as plain Python scalars with None for NA).

        All missing -> LOGICAL (R's NA is logical); bools -> LOGICAL;
        integers (with bools) -> LONG; numbers -> NUMERIC; str/bytes ->
        STRING, where a float NaN counts as missing.  Anything else raises
        TypeError."""
        types = set(map(type, items))
        present = {_kind_of(t) for t in types} - {"n"}
        if not present or present == {"b"}:
            code, plain = LOGICAL, {bool}
        elif present <= {"b", "i"}:
            code, plain = LONG, {int}
        elif present <= {"b", "i", "f"}:
            code, plain = NUMERIC, {float}
        elif present <= {"s", "y", "f"}:
            code, plain = STRING, {str, bytes}
            if "f" in present and any(x == x for x in items
                                      if _kind_of(type(x)) == "f"):
                raise TypeError("cannot mix strings and numbers")
        elif "c" in present:
            raise TypeError("complex numbers are not supported")
        else:
            raise TypeError("cannot store values of types %s in an R vector"
                            % ", ".join(sorted(t.__name__ for t in types)))
        if types <= plain | {NoneType}:
            return code, items if isinstance(items, list) else list(items)
        if code == LOGICAL:
            convert = bool
        elif code == LONG:
            convert = int
        elif code == NUMERIC:
            convert = float
        else:
            def convert(x):
                if isinstance(x, float):  # NaN marking a missing string
                    return None
                return bytes(x) if isinstance(x, bytes) else str(x)
        return code, [None if _kind_of(type(x)) == "n" else convert(x)
                      for x in items]

    def _typed(values):
        """A tlist from values that may already carry an element code."""
        if isinstance(values, (_TList, _Vector, _TTuple)):
            if type(values) is _TList:
                return values
            return _TList(values, values.code)
        code, items = _infer(_as_list(values))
        return _TList(items, code)

    def _code_of(values):
        code = getattr(values, "code", None)
        if isinstance(code, int):
            return code
        return _infer(values)[0]

    def _str_list(values):
        values = _as_list(values)
        if set(map(type, values)) <= {str, NoneType}:
            return list(values)
        return [None if x is None
                else x.decode("utf-8") if isinstance(x, bytes) else str(x)
                for x in values]

    def _float_list(values):
        if None in values:
            return [NAN if x is None else float(x) for x in values]
        return list(map(float, values))

    # ------------------------------------------------------------------
    # Builders called by the C library
    # ------------------------------------------------------------------

    def _names_list(names):
        if names is None:
            return None
        if isinstance(names, (str, bytes)):
            return [names]
        return list(names)

    def _make_vector_builders(code):
        def vec(values, names=None):
            return _Vector(_as_list(values), code, _names_list(names))

        def tlist(values):
            return _TList(_as_list(values), code)

        def ttuple(values):
            return _TTuple(_as_list(values), code)

        return vec, tlist, ttuple

    def _dimnames_entry(entry):
        if entry is None:
            return None
        return _TList(_str_list(entry), UNICODE)

    def _normalise_dimnames(dimnames, ndim=2):
        """(list of ndim entries each None or a tlist of str, names of the
        dimnames or None); (None, None) when no dimension has names."""
        if dimnames is None:
            return None, None
        labels = None
        if isinstance(dimnames, dict):
            labels = _str_list(list(dimnames.keys()))
            entries = list(dimnames.values())
        elif isinstance(dimnames, (list, tuple)):
            entries = list(dimnames)
            if isinstance(dimnames, _Vector) and dimnames._has_names():
                labels = _str_list(dimnames.names)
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

    def _dims(dims):
        return tuple(int(d) for d in _as_list(dims))

    def _make_matrix_builder(code):
        def matrix(values, dims, dimnames=None):
            nrow, ncol = _dims(dims)
            entries, labels = _normalise_dimnames(dimnames)
            if entries is not None:
                for entry, extent in zip(entries, (nrow, ncol)):
                    if entry is not None and len(entry) != extent:
                        raise ValueError("dimnames do not match the matrix "
                                         "dimensions %d x %d" % (nrow, ncol))
            return _Matrix(_as_list(values), nrow, ncol, entries, labels, code)
        return matrix

    def new_array(values, dims, dimnames=None, code=NONE):
        code = _check_code(code, ELEMENT_CODES + (LIST, FACTOR))
        if code == FACTOR:
            code = UNICODE
        return _Array(_as_list(values), _dims(dims), dimnames, code)

    def _unique_keys(names):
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

    def _frame_column(column):
        if isinstance(column, (_TList, _Vector, _TTuple)):
            return _typed(column)
        if isinstance(column, _Matrix):
            return column  # a matrix column stays a matrix, one row per row
        values = _as_list(column)
        try:
            code, items = _infer(values)
        except TypeError:
            return list(values)  # a list column of arbitrary objects
        return _TList(items, code)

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
            values = list(_as_list(columns))
            keys = None
        if colnames is None:
            colnames = _str_list(keys if keys is not None
                                 else ["V%d" % (k + 1)
                                       for k in range(len(values))])
        else:
            colnames = _str_list(colnames)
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
            keys = _unique_keys(colnames)
        frame = _DataFrame()
        for key, column in zip(keys, values):
            frame[key] = _frame_column(column)
        if dim is not None:
            nrow = _dims(dim)[0]
        elif frame:
            first = next(iter(frame.values()))
            nrow = first.nrow if isinstance(first, _Matrix) else len(first)
        elif rownames is not None:
            nrow = len(_as_list(rownames))
        else:
            nrow = 0
        rows = None if rownames is None else list(_as_list(rownames))
        frame.rownames = None if _automatic_rownames(rows, nrow) else rows
        if frame.rownames is not None:
            nrow = len(frame.rownames)
        frame.colnames = colnames
        frame.dim = (nrow, len(frame))
        return frame

    def _tree_child(child):
        if isinstance(child, _Tree):
            return child
        if _is_nltk_tree_type(type(child)):
            return _tree_from_nltk(child)
        if isinstance(child, dict) and "value" in child:
            return new_tree(child)
        if isinstance(child, bytes):
            return child.decode("utf-8")
        if isinstance(child, (list, tuple)) and len(child) == 1:
            return _tree_child(child[0])
        return child if isinstance(child, str) else str(child)

    def new_tree(components):
        value = components.get("value")
        if isinstance(value, (list, tuple)) and len(value) == 1:
            value = value[0]
        children = components.get("children")
        if children is None:
            children = []
        elif isinstance(children, (str, bytes, dict)):
            children = [children]
        tree = _Tree()
        tree["value"] = value
        tree["children"] = [_tree_child(c) for c in _as_list(children)]
        return tree

    def _index_list(x):
        values = _as_list(x)
        if set(map(type, values)) <= {int}:
            return _TList(values, INT)
        return _TList(list(map(int, values)), INT)

    def simple_triplet_matrix_from_dict(components):
        stm = _SimpleTripletMatrix()
        stm["i"] = _index_list(components.get("i", []))
        stm["j"] = _index_list(components.get("j", []))
        stm["v"] = _typed(components.get("v", []))
        if not len(stm["i"]) == len(stm["j"]) == len(stm["v"]):
            raise ValueError("i, j and v must have the same length")
        stm["nrow"] = _dims(components["nrow"])[0]
        stm["ncol"] = _dims(components["ncol"])[0]
        stm["dimnames"] = _normalise_dimnames(components.get("dimnames"))[0]
        return stm

    def scipy_sparse_from_arrays(indices, v, shape, fmt):
        """_SimpleTripletMatrix.to_coo() and its format conversion, from
        numpy arrays: indices (i, j) 1-based int64, the values in the dtype
        _numeric_values gives, shape (nrow, ncol, dimnames)."""
        import numpy as np
        import scipy.sparse as sparse
        nrow, ncol, dimnames = shape
        _normalise_dimnames(dimnames)
        i = np.asarray(indices[0], dtype=np.int64) - 1
        j = np.asarray(indices[1], dtype=np.int64) - 1
        m = sparse.coo_matrix((v, (i, j)),
                              shape=(_dims(nrow)[0], _dims(ncol)[0]))
        return m if fmt == "coo" else m.asformat(fmt)

    # ------------------------------------------------------------------
    # numpy
    # ------------------------------------------------------------------

    def _values_to_numpy(values, code):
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
        values = _as_list(values)
        return _values_to_numpy(values, _code_of(values))

    def matrix_to_numpy(matrix):
        return _values_to_numpy(matrix, matrix.code).reshape(
            (matrix.nrow, matrix.ncol), order="F")

    def numpy_vector_to_tlist(obj, code=None):
        import numpy as np
        arr = np.asarray(obj)
        if arr.ndim == 0:
            arr = arr.reshape(1)
        elif arr.ndim > 1:
            raise ValueError("expected at most one dimension, got %d"
                             % arr.ndim)
        kind = arr.dtype.kind
        if kind == "b":
            return _TList(arr.tolist(), LOGICAL)
        if kind in "iu":
            return _TList(arr.tolist(), LONG)
        if kind == "f":
            if arr.dtype.itemsize != 8:
                arr = arr.astype(np.float64)
            return _TList(arr.tolist(), NUMERIC)
        if kind == "c":
            raise TypeError("complex numbers are not supported")
        if kind in "US":
            return _TList(arr.tolist(), STRING)
        if kind in "Mm":
            missing = np.isnat(arr)
            text = arr.astype(str).astype(object)
            text[missing] = None
            return _TList(text.tolist(), STRING)
        if kind == "O":
            items = arr.tolist()
            if not items and code in ELEMENT_CODES:
                return _TList(items, code)
            inferred, items = _infer(items)
            return _TList(items, inferred)
        raise TypeError("numpy dtype %s is not supported" % arr.dtype)

    def numpy_array_to_tlist(arr, code=None):
        import numpy as np
        arr = np.asarray(arr)
        return {"values": numpy_vector_to_tlist(arr.reshape(-1), code),
                "dim": _TList([int(d) for d in arr.shape], INT)}

    def numpy_matrix_to_dict(m):
        import numpy as np
        arr = np.asarray(m)
        if arr.ndim != 2:
            raise ValueError("expected a 2-d array, got %d dimensions"
                             % arr.ndim)
        return {"data": numpy_vector_to_tlist(arr.reshape(-1)),
                "nrow": int(arr.shape[0]), "ncol": int(arr.shape[1]),
                "dimnames": None}

    # ------------------------------------------------------------------
    # cvxopt
    # ------------------------------------------------------------------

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
                            % CODE_LABELS.get(matrix.code, matrix.code))
        return cvxopt.matrix(_float_list(matrix), (matrix.nrow, matrix.ncol),
                             "d")

    def cvxopt_matrix_to_dict(m):
        code = _cvxopt_code(m.typecode)
        nrow, ncol = m.size
        return {"data": _TList(list(m), code), "nrow": int(nrow),
                "ncol": int(ncol), "dimnames": None}

    def cvxopt_sparse_matrix_to_dict(m):
        code = _cvxopt_code(m.typecode)
        nrow, ncol = m.size
        return {"i": _TList(list(m.I + 1), INT),
                "j": _TList(list(m.J + 1), INT),
                "v": _TList(list(m.V), code),
                "nrow": int(nrow), "ncol": int(ncol), "dimnames": None}

    # ------------------------------------------------------------------
    # scipy
    # ------------------------------------------------------------------

    def scipy_sparse_matrix_to_dict(m):
        coo = m.tocoo()
        nrow, ncol = coo.shape
        return {"i": _TList((coo.row.astype("int64") + 1).tolist(), INT),
                "j": _TList((coo.col.astype("int64") + 1).tolist(), INT),
                "v": numpy_vector_to_tlist(coo.data),
                "nrow": int(nrow), "ncol": int(ncol), "dimnames": None}

    # ------------------------------------------------------------------
    # pandas
    # ------------------------------------------------------------------

    def _pandas_column(np, pd, column):
        code = getattr(column, "code", LIST)
        if code == LOGICAL:
            if None in column:
                return pd.array(column, dtype="boolean")
            return np.array(column, dtype=bool)
        if code in (INT, LONG):
            if None in column:
                return pd.array(column, dtype="Int64")
            return np.array(column, dtype=np.int64)
        if code == NUMERIC:
            return np.array(column, dtype=np.float64)
        if code in (STRING, UNICODE, NONE):
            return np.array(column, dtype=object)
        return np.fromiter(column, dtype=object, count=len(column))

    def _series_to_tlist(np, pd, series):
        dtype = series.dtype
        kind = getattr(dtype, "kind", "O")
        if kind == "c":
            raise TypeError("complex numbers are not supported")
        if kind in "Mm":
            missing = series.isna().to_numpy()
            text = series.astype(str).to_numpy(dtype=object)
            text[missing] = None
            return _TList(text.tolist(), STRING)
        if isinstance(dtype, np.dtype) and kind in "biuf":
            # NaN in a float column stays NaN.
            return numpy_vector_to_tlist(series.to_numpy())
        if kind in "biuf":
            # pandas' nullable dtypes: pd.NA becomes None.
            code = {"b": LOGICAL, "i": LONG, "u": LONG, "f": NUMERIC}[kind]
            target = {"b": bool, "f": np.float64}.get(kind, np.int64)
            missing = series.isna().to_numpy()
            if not missing.any():
                return numpy_vector_to_tlist(series.to_numpy(dtype=target))
            fill = {"b": False, "f": 0.0}.get(kind, 0)
            values = np.array(series.to_numpy(dtype=target, na_value=fill)
                              .tolist(), dtype=object)
            values[missing] = None
            return _TList(values.tolist(), code)
        # object, string, category and other extension dtypes
        values = series.to_numpy(dtype=object)
        values[pd.isna(values)] = None
        items = values.tolist()
        try:
            code, items = _infer(items)
        except TypeError:
            items = _str_list(items)
            code = STRING
        return _TList(items, code)

    def pandas_data_frame_to_list(df):
        import numpy as np
        import pandas as pd
        colnames = _str_list(list(df.columns))
        data = {}
        for position, key in enumerate(_unique_keys(colnames)):
            data[key] = _series_to_tlist(np, pd, df.iloc[:, position])
        index = df.index
        if (type(index) is pd.RangeIndex and index.start == 0
                and index.step == 1):
            rownames = None
        else:
            try:
                rownames = index.astype(str).tolist()
            except (TypeError, ValueError):
                rownames = list(map(str, index))
            rownames = _TList(rownames, UNICODE)
        return {"data": data, "rownames": rownames,
                "colnames": _TList(colnames, UNICODE)}

    def pandas_data_frame_to_arrays(df):
        """pandas_data_frame_to_list, except that columns of a numeric numpy
        dtype and object columns holding only str come as the numpy arrays
        themselves: the C library converts those in one pass, with the same
        result as the typed lists."""
        import numpy as np
        import pandas as pd
        infer = pd.api.types.infer_dtype
        colnames = _str_list(list(df.columns))
        data = {}
        for position, key in enumerate(_unique_keys(colnames)):
            series = df.iloc[:, position]
            dtype = series.dtype
            kind = getattr(dtype, "kind", "O")
            if isinstance(dtype, np.dtype) and kind in "biuf":
                data[key] = series.to_numpy()
            elif kind == "O" and infer(series, skipna=False) == "string":
                data[key] = series.to_numpy(dtype=object)
            else:
                data[key] = _series_to_tlist(np, pd, series)
        parts = pandas_data_frame_to_list(df.iloc[:, :0])
        return {"data": data, "rownames": parts["rownames"],
                "colnames": _TList(colnames, UNICODE)}

    def pandas_frame_from_columns(columns, rownames, colnames, nrow):
        """The DataFrame _DataFrame.to_pandas makes, from columns in order
        (numpy arrays used as they are, anything else built as a data frame
        column), row names (None for automatic ones) and unique column
        names; None without pandas."""
        try:
            import pandas as pd
            import numpy as np
        except ImportError:
            return None
        data = {}
        for name, column in zip(colnames, columns):
            if not isinstance(column, np.ndarray):
                column = _pandas_column(np, pd, _frame_column(column))
            data[name] = column
        if rownames is None:
            index = pd.RangeIndex(nrow)
        else:
            index = pd.Index(list(rownames))
        frame = pd.DataFrame(data, index=index, columns=list(colnames))
        frame.columns = list(colnames)
        return frame

    def _frame_from_pandas(df):
        parts = pandas_data_frame_to_list(df)
        frame = _DataFrame()
        frame.update(parts["data"])
        frame.rownames = None if parts["rownames"] is None \
            else list(parts["rownames"])
        frame.colnames = list(parts["colnames"])
        frame.dim = (int(df.shape[0]), int(df.shape[1]))
        return frame

    # ------------------------------------------------------------------
    # nltk
    # ------------------------------------------------------------------

    tree_type_cache = {}

    def _is_nltk_tree_type(t):
        # Recognised without importing nltk: any class deriving from a class
        # named Tree defined in an nltk module (Tree, ParentedTree, ...).
        found = tree_type_cache.get(t)
        if found is None:
            found = any(base.__name__ == "Tree"
                        and (base.__module__ or "").startswith("nltk")
                        for base in t.__mro__)
            tree_type_cache[t] = found
        return found

    def _leaf(child):
        return child if isinstance(child, str) else str(child)

    def _tree_from_nltk(tree):
        node = _Tree()
        node["value"] = str(tree.label())
        node["children"] = [_tree_from_nltk(c)
                            if _is_nltk_tree_type(type(c)) else _leaf(c)
                            for c in tree]
        return node

    def nltk_tree_to_dict(tree):
        node = _tree_from_nltk(tree)
        return {"value": node["value"], "children": node["children"]}

    # ------------------------------------------------------------------
    # Classification and typecasting
    # ------------------------------------------------------------------

    LIST_TYPES = {"Vantorq.vector": VECTOR, "Vantorq.matrix": MATRIX,
                  "Vantorq.array": ARRAY, "Vantorq.tlist": TLIST}
    DICT_TYPES = {"Vantorq.simple_triplet_matrix": SLAM,
                  "Vantorq.data_frame": DATA_FRAME, "Vantorq.Tree": TREE}
    CVXOPT_TYPES = {"cvxopt.base.matrix": CVXOPT_MATRIX,
                    "cvxopt.base.spmatrix": CVXOPT_SPARSE}

    def _numpy_shape_code(ndim):
        if ndim <= 1:
            return NUMPY_VECTOR
        return NUMPY_MATRIX if ndim == 2 else NUMPY_ARRAY

    def get_container_type(obj):
        t = type(obj)
        if t is list:
            return PLAIN_LIST
        if t is tuple:
            return PLAIN_TUPLE
        if t is dict:
            return PLAIN_DICT
        if t in SCALAR_TYPES:
            return PYTHON_OBJECT
        sparse = sys.modules.get("scipy.sparse")
        if sparse is not None and sparse.issparse(obj):
            # before the dict test: dok_matrix derives from dict
            return SPARSE_FORMATS.get(getattr(obj, "format", None),
                                      PYTHON_OBJECT)
        if isinstance(obj, list):
            code = LIST_TYPES.get(t.__name__)
            if code is not None:
                return code
            return NLTK_TREE if _is_nltk_tree_type(t) else PLAIN_LIST
        if isinstance(obj, tuple):
            return TTUPLE if t.__name__ == "Vantorq.ttuple" else PLAIN_TUPLE
        if isinstance(obj, dict):
            return DICT_TYPES.get(t.__name__, PLAIN_DICT)
        np = sys.modules.get("numpy")
        if np is not None and isinstance(obj, (np.ndarray, np.generic)):
            return _numpy_shape_code(obj.ndim)
        code = CVXOPT_TYPES.get("%s.%s" % (t.__module__, t.__name__))
        if code is not None:
            return code
        if t.__name__ == "DataFrame":
            return PANDAS_DATA_FRAME
        return PYTHON_OBJECT

    PASS_THROUGH = SCALAR_TYPES | {list, tuple, dict}

    def to_r(obj, flag=True):
        if not flag:
            return obj
        t = type(obj)
        if t in PASS_THROUGH:
            return obj
        if t is _Vector:
            if obj._has_names():
                return dict(zip(obj.names, obj))
            return list(obj)
        if t is _TList:
            return list(obj)
        if t is _TTuple:
            return tuple(obj)
        if t is _Matrix:
            return obj.to_r()
        if t is _Tree:
            return dict(obj)
        if isinstance(obj, (set, frozenset)):
            return list(obj)
        np = sys.modules.get("numpy")
        if np is not None and isinstance(obj, (np.ndarray, np.generic)):
            if obj.ndim <= 1:
                return numpy_vector_to_tlist(obj)
            if obj.ndim == 2:
                return numpy_matrix_to_dict(obj)
            return numpy_array_to_tlist(obj)
        sparse = sys.modules.get("scipy.sparse")
        if sparse is not None and sparse.issparse(obj):
            return simple_triplet_matrix_from_dict(
                scipy_sparse_matrix_to_dict(obj))
        if t.__name__ == "DataFrame":
            pd = sys.modules.get("pandas")
            if pd is not None and isinstance(obj, pd.DataFrame):
                return _frame_from_pandas(obj)
        return obj

    # ------------------------------------------------------------------
    # The namespace handed to the C library
    # ------------------------------------------------------------------

    @_named("Vantorq.helpers")
    class _Helpers(object):
        """Entry points of the Python side of Vantorq."""

        def __repr__(self):
            return "<Vantorq.helpers: %s>" % ", ".join(sorted(vars(self)))

    helpers = _Helpers()
    entries = {
        "namespace": {},
        "Vantorq_Error": _Error,
        "to_r": to_r,
        "new_array": new_array,
        "new_data_frame": new_data_frame,
        "new_tree": new_tree,
        "simple_triplet_matrix_from_dict": simple_triplet_matrix_from_dict,
        "numpy_array": numpy_array,
        "matrix_to_numpy": matrix_to_numpy,
        "matrix_to_cvxopt": matrix_to_cvxopt,
        "numpy_vector_to_tlist": numpy_vector_to_tlist,
        "numpy_array_to_tlist": numpy_array_to_tlist,
        "numpy_matrix_to_dict": numpy_matrix_to_dict,
        "cvxopt_matrix_to_dict": cvxopt_matrix_to_dict,
        "cvxopt_sparse_matrix_to_dict": cvxopt_sparse_matrix_to_dict,
        "scipy_sparse_matrix_to_dict": scipy_sparse_matrix_to_dict,
        "pandas_data_frame_to_list": pandas_data_frame_to_list,
        "pandas_data_frame_to_arrays": pandas_data_frame_to_arrays,
        "pandas_frame_from_columns": pandas_frame_from_columns,
        "scipy_sparse_from_arrays": scipy_sparse_from_arrays,
        "nltk_tree_to_dict": nltk_tree_to_dict,
        "get_container_type": get_container_type,
        "matrix_list": _make_matrix_builder(LIST),
    }
    for suffix, code in (("bool", LOGICAL), ("int", INT), ("long", LONG),
                         ("float", NUMERIC), ("string", STRING),
                         ("unicode", UNICODE)):
        vec, tlist, ttuple = _make_vector_builders(code)
        entries["vec_" + suffix] = vec
        entries["tlist_" + suffix] = tlist
        entries["ttuple_" + suffix] = ttuple
        entries["matrix_" + suffix] = _make_matrix_builder(code)
    for name, value in entries.items():
        if callable(value) and getattr(value, "__name__", "") != name \
                and not isinstance(value, type):
            value.__name__ = name
            value.__qualname__ = name
        setattr(helpers, name, value)
    return helpers


__R__ = _vantorq_setup()
del _vantorq_setup
