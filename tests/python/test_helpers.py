"""Tests of the Python package vantorq (inst/python/vantorq), the Python
half of the Vantorq bridge.

The package's folder is put first on sys.path, as the R package does in
the embedded interpreter.  Run with

    python3 -m unittest discover -s tests/python
"""

import ctypes
import math
import os
import subprocess
import sys
import textwrap
import unittest
import warnings

FOLDER = os.path.normpath(os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "inst", "python"))
if FOLDER not in sys.path:
    sys.path.insert(0, FOLDER)

import numpy as np
import pandas as pd
import scipy.sparse as sparse
import cvxopt
from nltk.tree import Tree

import vantorq.namespace

OPTIONAL = ("numpy", "pandas", "scipy", "cvxopt", "nltk")
PLAIN = (bool, int, float, complex, str, bytes, type(None))
nan = float("nan")


# What the start-up runs in __main__ (R/connect.R), with the folder given.
START = textwrap.dedent("""
    def __vantorq_start(folder):
        import sys
        if folder in sys.path:
            sys.path.remove(folder)
        sys.path.insert(0, folder)
        import vantorq.namespace
        return vantorq.namespace.build()
    __R__ = __vantorq_start(%r)
    del __vantorq_start
""") % FOLDER


def load():
    main = {"__name__": "__main__"}
    exec(compile(START, "<start-up>", "exec"), main)
    return main


MAIN = load()
R = MAIN["__R__"]


def c_type_name(cls):
    """The C-level tp_name, which is what the C library compares."""
    offset = 3 * ctypes.sizeof(ctypes.c_void_p)  # refcnt, type, size
    return ctypes.c_char_p.from_address(id(cls) + offset).value.decode()


def same_value(a, b):
    if isinstance(a, float) and isinstance(b, float) and a != a:
        return b != b
    return type(a) is type(b) and a == b


class Helpers(unittest.TestCase):
    def assertPlainItems(self, seq):
        for item in seq:
            self.assertIn(type(item), PLAIN, "%r in %r" % (item, seq))

    def assertTList(self, obj, code, values):
        self.assertEqual(type(obj).__name__, "Vantorq.tlist")
        self.assertEqual(obj.code, code)
        self.assertPlainItems(obj)
        self.assertEqual(len(obj), len(values))
        for got, want in zip(obj, values):
            self.assertTrue(same_value(got, want),
                            "%r != %r in %r" % (got, want, obj))

    def assertExactDict(self, obj, keys):
        self.assertIs(type(obj), dict)
        self.assertEqual(list(obj), keys)


class TestLoading(Helpers):
    NAMES = (
        ["namespace", "Vantorq_Error", "to_r", "new_array", "new_data_frame",
         "new_tree", "simple_triplet_matrix_from_dict", "numpy_array",
         "matrix_to_numpy", "matrix_to_cvxopt", "numpy_vector_to_tlist",
         "numpy_array_to_tlist", "numpy_matrix_to_dict",
         "cvxopt_matrix_to_dict", "cvxopt_sparse_matrix_to_dict",
         "scipy_sparse_matrix_to_dict", "pandas_data_frame_to_list",
         "nltk_tree_to_dict", "get_container_type", "matrix_list"]
        + [prefix + suffix
           for prefix in ("vec_", "tlist_", "ttuple_", "matrix_")
           for suffix in ("bool", "int", "long", "float", "string",
                          "unicode")])

    def test_only_dunder_r_is_left_in_main(self):
        self.assertEqual(set(MAIN) - {"__builtins__", "__name__"}, {"__R__"})

    def test_every_entry_point_exists(self):
        for name in self.NAMES:
            with self.subTest(name=name):
                self.assertTrue(hasattr(R, name))
                if name != "namespace":
                    self.assertTrue(callable(getattr(R, name)))
        self.assertIs(type(R.namespace), dict)
        self.assertIn("vec_int", repr(R))

    def test_start_up_imports_no_optional_library(self):
        code = textwrap.dedent("""
            import sys
            main = {"__name__": "__main__"}
            exec(%r, main)
            import vantorq.namespace, vantorq.r_interface, vantorq.probe
            print(",".join(m for m in %r if m in sys.modules))
        """ % (START, OPTIONAL))
        out = subprocess.run([sys.executable, "-c", code], check=True,
                             capture_output=True, text=True).stdout
        self.assertEqual(out.strip(), "")

    def test_executing_twice_gives_independent_helpers(self):
        other = load()["__R__"]
        self.assertIsNot(other.namespace, R.namespace)
        self.assertEqual(other.vec_int([1], None), [1])


class TestShapeClasses(Helpers):
    def instances(self):
        return [
            ("Vantorq.vector", list, R.vec_int([1], None)),
            ("Vantorq.tlist", list, R.tlist_int([1])),
            ("Vantorq.ttuple", tuple, R.ttuple_int([1])),
            ("Vantorq.matrix", list, R.matrix_int([1], (1, 1), None)),
            ("Vantorq.array", list, R.new_array([1], (1, 1, 1), None, 13)),
            ("Vantorq.simple_triplet_matrix", dict,
             R.simple_triplet_matrix_from_dict(
                 {"i": 1, "j": 1, "v": 2.0, "nrow": 1, "ncol": 1})),
            ("Vantorq.data_frame", dict,
             R.new_data_frame({"a": 1}, 1, "a", [1, 1])),
            ("Vantorq.Tree", dict, R.new_tree({"value": "S",
                                               "children": ["x"]})),
            ("Vantorq.error", object, R.Vantorq_Error()),
        ]

    def test_type_names_bases_and_repr(self):
        for name, base, obj in self.instances():
            with self.subTest(name=name):
                cls = type(obj)
                self.assertEqual(cls.__name__, name)
                self.assertEqual(cls.__qualname__, name)
                self.assertEqual(c_type_name(cls), name)
                self.assertIsInstance(obj, base)
                self.assertIn(name, repr(obj))


class TestVectorBuilders(Helpers):
    # suffix, values, element code stored, code reported by _r_type()
    CASES = [
        ("bool", [True, None, False], 10, 10),
        ("int", [1, None, -3], 12, 12),
        ("long", [2 ** 40, None], 13, 13),
        ("float", [1.5, None, float("nan")], 14, 14),
        ("string", [b"raw", "text", None], 16, 16),
        ("unicode", ["\u00e9t\u00e9", None], 17, 16),
    ]

    def test_vec_tlist_ttuple(self):
        for suffix, values, code, reported in self.CASES:
            with self.subTest(suffix=suffix):
                vec = getattr(R, "vec_" + suffix)(values, None)
                tl = getattr(R, "tlist_" + suffix)(values)
                tt = getattr(R, "ttuple_" + suffix)(values)
                for obj, base in ((vec, list), (tl, list), (tt, tuple)):
                    self.assertIsInstance(obj, base)
                    self.assertEqual(obj.code, code)
                    rt = obj._r_type()
                    self.assertIs(type(rt), int)
                    self.assertEqual(rt, reported)
                    self.assertEqual(len(obj), len(values))
                    for got, want in zip(obj, values):
                        self.assertTrue(same_value(got, want))
                self.assertFalse(vec._has_names())
                self.assertIsNone(vec.names)

    def test_names(self):
        cases = [
            (None, False, [1, 2]),
            ([], False, [1, 2]),
            (["a", "b"], True, {"a": 1, "b": 2}),
            (R.vec_unicode(["a", "b"], None), True, {"a": 1, "b": 2}),
        ]
        for names, has, converted in cases:
            with self.subTest(names=names):
                vec = R.vec_int([1, 2], names)
                self.assertIs(vec._has_names(), has)
                self.assertEqual(R.to_r(vec, True), converted)
                self.assertIs(type(R.to_r(vec, True)), type(converted))
        self.assertEqual(R.vec_int([7], "x").names, ["x"])

    def test_scalar_values_become_one_element(self):
        for builder, value in ((R.vec_float, 2.5), (R.tlist_unicode, "ab"),
                               (R.ttuple_string, b"ab"), (R.tlist_bool, None)):
            with self.subTest(value=value):
                obj = builder(value, None) if builder is R.vec_float \
                    else builder(value)
                self.assertEqual(list(obj), [value])


class TestMatrix(Helpers):
    # 2 x 3 matrix given by column: rows are [1, 3, 5] and [2, 4, 6]
    BY_COLUMN = [1, 2, 3, 4, 5, 6]
    ROWS = [[1, 3, 5], [2, 4, 6]]

    def test_to_r_and_rows(self):
        m = R.matrix_int(self.BY_COLUMN, (2, 3), None)
        d = m.to_r()
        self.assertExactDict(d, ["data", "nrow", "ncol", "dimnames"])
        self.assertTList(d["data"], 12, self.BY_COLUMN)
        self.assertEqual((d["nrow"], d["ncol"], d["dimnames"]), (2, 3, None))
        # R rebuilds with matrix(data, nrow, ncol, byrow = FALSE)
        rebuilt = np.array(d["data"]).reshape((2, 3), order="F")
        self.assertEqual(rebuilt.tolist(), self.ROWS)
        rows = m.to_list_of_list()
        self.assertEqual(rows, self.ROWS)
        self.assertTrue(all(type(r) is list for r in rows))
        self.assertEqual(R.to_r(m, True), d)

    def test_empty_shapes(self):
        self.assertEqual(R.matrix_float([], (0, 3), None).to_list_of_list(),
                         [])
        self.assertEqual(R.matrix_float([], (2, 0), None).to_list_of_list(),
                         [[], []])
        self.assertEqual(R.matrix_to_numpy(
            R.matrix_float([], (0, 3), None)).shape, (0, 3))

    def test_wrong_number_of_values(self):
        with self.assertRaises(ValueError):
            R.matrix_int([1, 2, 3], (2, 2), None)

    def test_dimnames_are_normalised(self):
        rows, cols = ["r1", "r2"], ["a", "b", "c"]
        cases = [
            (None, None),
            ([None, None], None),
            ([rows, None], [rows, None]),
            ([None, R.vec_unicode(cols, None)], [None, cols]),
            ((rows, cols), [rows, cols]),
            ({"x": rows, "y": cols}, [rows, cols]),
        ]
        for given, expected in cases:
            with self.subTest(dimnames=given):
                d = R.matrix_int(self.BY_COLUMN, (2, 3), given).to_r()
                if expected is None:
                    self.assertIsNone(d["dimnames"])
                    continue
                self.assertIs(type(d["dimnames"]), list)
                for got, want in zip(d["dimnames"], expected):
                    if want is None:
                        self.assertIsNone(got)
                    else:
                        self.assertEqual(type(got).__name__, "Vantorq.tlist")
                        self.assertEqual(list(got), want)
        # a single name arrives as a bare str
        one_row = R.matrix_float([1.0, 2.0], (1, 2), ["only", ["p", "q"]])
        self.assertEqual([list(e) for e in one_row.to_r()["dimnames"]],
                         [["only"], ["p", "q"]])
        named = R.matrix_int(self.BY_COLUMN, (2, 3), {"x": rows, "y": cols})
        self.assertEqual(named.dimnames_names, ["x", "y"])
        for bad in ([rows], [rows, ["a"]]):
            with self.assertRaises(ValueError):
                R.matrix_int(self.BY_COLUMN, (2, 3), bad)

    def test_numpy_dtypes(self):
        cases = [
            ("bool", [True, False] * 3, np.dtype(bool)),
            ("bool", [True, None] * 3, np.dtype(object)),
            ("int", self.BY_COLUMN, np.dtype(np.int64)),
            ("long", [1, None, 3, 4, 5, 6], np.dtype(np.float64)),
            ("float", [0.5, None, 2.0, 3.0, 4.0, 5.0], np.dtype(np.float64)),
            ("unicode", list("abcdef"), np.dtype("<U1")),
            ("string", ["a", None, "c", "d", "e", "f"], np.dtype(object)),
        ]
        for suffix, values, dtype in cases:
            with self.subTest(suffix=suffix, values=values):
                m = getattr(R, "matrix_" + suffix)(values, (2, 3), None)
                arr = R.matrix_to_numpy(m)
                self.assertEqual(arr.shape, (2, 3))
                self.assertEqual(arr.dtype, dtype)
                expected = np.array(values, dtype=object).reshape(
                    (2, 3), order="F")
                for got, want in zip(arr.ravel().tolist(),
                                     expected.ravel().tolist()):
                    if want is None and dtype.kind == "f":
                        self.assertTrue(math.isnan(got))
                    else:
                        self.assertEqual(got, want)

    def test_cvxopt(self):
        for suffix, values in (("int", self.BY_COLUMN),
                               ("float", [float(x) for x in self.BY_COLUMN]),
                               ("bool", [True, False, True, True, False,
                                         False])):
            with self.subTest(suffix=suffix):
                m = getattr(R, "matrix_" + suffix)(values, (2, 3), None)
                c = R.matrix_to_cvxopt(m)
                self.assertEqual(c.typecode, "d")
                self.assertEqual(c.size, (2, 3))
                self.assertEqual(np.array(c).tolist(),
                                 R.matrix_to_numpy(m).astype(float).tolist())
        with self.assertRaises(TypeError):
            R.matrix_to_cvxopt(R.matrix_unicode(list("abcdef"), (2, 3), None))

    def test_list_matrix(self):
        cells = [[1, 2], "x", None, {"k": 1}]
        m = R.matrix_list(cells, (2, 2), None)
        d = m.to_r()
        self.assertIs(type(d["data"]), list)
        self.assertEqual(d["data"], cells)
        self.assertEqual(m.to_list_of_list(), [[[1, 2], None], ["x", {"k": 1}]])
        arr = R.matrix_to_numpy(m)
        self.assertEqual(arr.dtype, np.dtype(object))
        self.assertEqual(arr[0, 0], [1, 2])
        self.assertEqual(arr[1, 1], {"k": 1})


class TestArray(Helpers):
    def test_round_trip_with_numpy(self):
        cases = [
            (np.arange(24, dtype=np.int64).reshape(2, 3, 4), 13),
            (np.linspace(0, 1, 12).reshape(3, 2, 2), 14),
            (np.array([True, False] * 8).reshape(2, 2, 2, 2), 10),
            (np.array(list("abcdefgh")).reshape(2, 2, 2), 17),
        ]
        for arr, code in cases:
            with self.subTest(shape=arr.shape, code=code):
                a = R.new_array(arr.ravel().tolist(), arr.shape, None, code)
                back = a.to_numpy()
                self.assertEqual(back.shape, arr.shape)
                self.assertEqual(back.tolist(), arr.tolist())
                d = a.to_r()
                self.assertExactDict(d, ["values", "dim"])
                self.assertTList(d["values"], code, arr.ravel().tolist())
                self.assertTList(d["dim"], 12, list(arr.shape))
                # R: aperm(array(values, rev(dim)), rev(seq_along(dim)))
                r_array = np.array(d["values"]).reshape(
                    tuple(reversed(arr.shape)), order="F")
                rebuilt = r_array.transpose(tuple(reversed(range(arr.ndim))))
                self.assertEqual(rebuilt.tolist(), arr.tolist())
                self.assertEqual(R.numpy_array_to_tlist(arr, 310), d)

    def test_codes(self):
        factor = R.new_array(["lo", "hi"], (1, 1, 2), None, 11)
        self.assertEqual(factor.to_numpy().dtype.kind, "U")
        self.assertEqual(factor.to_r()["values"]._r_type(), 16)
        with self.assertRaises(TypeError):
            R.new_array([1], (1, 1, 1), None, -1)
        with self.assertRaises(ValueError):
            R.new_array([1, 2], (1, 1, 1), None, 13)
        na = R.new_array([1, None], (1, 1, 2), None, 13).to_numpy()
        self.assertEqual(na.dtype, np.float64)
        self.assertTrue(np.isnan(na[0, 0, 1]))


class TestSparse(Helpers):
    I = [1, 3, 2, 1, 3]
    J = [1, 2, 4, 1, 4]
    V = [1.5, 2.0, -3.0, 0.5, 7.0]  # (1, 1) appears twice: sum is 2.0
    NROW, NCOL = 3, 4

    def dense(self, values=None):
        out = np.zeros((self.NROW, self.NCOL))
        for i, j, v in zip(self.I, self.J, values or self.V):
            out[i - 1, j - 1] += v
        return out

    def stm(self, i=None, j=None, v=None, **extra):
        parts = {"i": self.I if i is None else i, "j": self.J if j is None
                 else j, "v": self.V if v is None else v,
                 "nrow": self.NROW, "ncol": self.NCOL}
        parts.update(extra)
        return R.simple_triplet_matrix_from_dict(parts)

    def test_every_format_matches_the_dense_matrix(self):
        m = self.stm(i=R.vec_int(self.I, None), j=R.vec_int(self.J, None),
                     v=R.vec_float(self.V, None), dimnames=None)
        formats = [("to_bsr", "bsr"), ("to_coo", "coo"), ("to_csc", "csc"),
                   ("to_csr", "csr"), ("to_dia", "dia"), ("to_dok", "dok"),
                   ("to_lil", "lil")]
        for method, fmt in formats:
            with self.subTest(format=fmt):
                s = getattr(m, method)()
                self.assertTrue(sparse.issparse(s))
                self.assertEqual(s.format, fmt)
                self.assertEqual(s.shape, (self.NROW, self.NCOL))
                np.testing.assert_array_equal(s.toarray(), self.dense())
                back = R.scipy_sparse_matrix_to_dict(s)
                self.assertExactDict(back, ["i", "j", "v", "nrow", "ncol",
                                            "dimnames"])
                for key in ("i", "j"):
                    self.assertEqual(back[key].code, 12)
                    self.assertPlainItems(back[key])
                rebuilt = R.simple_triplet_matrix_from_dict(back).to_coo()
                np.testing.assert_array_equal(rebuilt.toarray(), self.dense())
        c = m.to_cvxopt_sparse_matrix()
        self.assertEqual(c.size, (self.NROW, self.NCOL))
        self.assertEqual(c.typecode, "d")
        np.testing.assert_array_equal(np.array(cvxopt.matrix(c)),
                                      self.dense())

    def test_components_as_scalars_and_lists(self):
        one = R.simple_triplet_matrix_from_dict(
            {"i": 2, "j": 3.0, "v": True, "nrow": 2.0, "ncol": 3})
        d = one.to_r()
        self.assertExactDict(d, ["i", "j", "v", "nrow", "ncol", "dimnames"])
        self.assertTList(d["i"], 12, [2])
        self.assertTList(d["j"], 12, [3])
        self.assertTList(d["v"], 10, [True])
        self.assertEqual((d["nrow"], d["ncol"], d["dimnames"]), (2, 3, None))
        self.assertEqual(one.to_csr().toarray().tolist(),
                         [[False, False, False], [False, False, True]])
        self.assertEqual(list(one.to_cvxopt_sparse_matrix().V), [1.0])

        listed = self.stm(v=[1, 2, 3, 4, 5],
                          dimnames=[["a", "b", "c"], None])
        d = listed.to_r()
        self.assertTList(d["v"], 13, [1, 2, 3, 4, 5])
        self.assertEqual([list(d["dimnames"][0]), d["dimnames"][1]],
                         [["a", "b", "c"], None])
        self.assertEqual(listed.to_csc().dtype, np.int64)

    def test_logical_values_become_doubles_in_cvxopt(self):
        m = self.stm(v=R.vec_bool([True, False, True, True, True], None))
        self.assertEqual(m.to_dok().dtype, np.dtype(bool))
        c = m.to_cvxopt_sparse_matrix()
        self.assertEqual(c.typecode, "d")
        np.testing.assert_array_equal(
            np.array(cvxopt.matrix(c)), self.dense([1, 0, 1, 1, 1]))

    def test_missing_values_and_bad_input(self):
        m = self.stm(v=[1.0, None, 2.0, 3.0, 4.0])
        self.assertTrue(np.isnan(m.to_coo().toarray()[2, 1]))
        with self.assertRaises(TypeError):
            self.stm(v=list("abcde")).to_csr()
        with self.assertRaises(ValueError):
            self.stm(v=[1.0])

    def test_cvxopt_sparse_to_dict(self):
        c = cvxopt.spmatrix([1.0, 2.0, 3.0], [0, 2, 1], [0, 0, 3], (3, 4))
        d = R.cvxopt_sparse_matrix_to_dict(c)
        self.assertExactDict(d, ["i", "j", "v", "nrow", "ncol", "dimnames"])
        self.assertTList(d["i"], 12, [1, 3, 2])
        self.assertTList(d["j"], 12, [1, 1, 4])
        self.assertTList(d["v"], 14, [1.0, 2.0, 3.0])
        self.assertEqual((d["nrow"], d["ncol"], d["dimnames"]), (3, 4, None))
        np.testing.assert_array_equal(
            R.simple_triplet_matrix_from_dict(d).to_coo().toarray(),
            np.array(cvxopt.matrix(c)))

    def test_cvxopt_dense_to_dict(self):
        c = cvxopt.matrix([1.0, 2.0, 3.0, 4.0, 5.0, 6.0], (2, 3))
        d = R.cvxopt_matrix_to_dict(c)
        self.assertExactDict(d, ["data", "nrow", "ncol", "dimnames"])
        self.assertTList(d["data"], 14, [1.0, 2.0, 3.0, 4.0, 5.0, 6.0])
        self.assertEqual((d["nrow"], d["ncol"], d["dimnames"]), (2, 3, None))
        ints = R.cvxopt_matrix_to_dict(cvxopt.matrix([1, 2], (1, 2), "i"))
        self.assertTList(ints["data"], 13, [1, 2])
        with self.assertRaises(TypeError):
            R.cvxopt_matrix_to_dict(cvxopt.matrix([1j], (1, 1)))


class TestDataFrame(Helpers):
    def frame(self):
        return pd.DataFrame({
            "int": np.array([1, 2, 3], dtype=np.int64),
            "Int": pd.array([1, None, 3], dtype="Int64"),
            "float": [0.5, np.nan, 2.5],
            "bool": [True, False, True],
            "boolean": pd.array([True, None, False], dtype="boolean"),
            "str": ["a", None, "c"],
            "when": pd.to_datetime(["2020-01-02", None, "2021-03-04"]),
        })

    def test_pandas_to_list(self):
        d = R.pandas_data_frame_to_list(self.frame())
        self.assertExactDict(d, ["data", "rownames", "colnames"])
        self.assertIsNone(d["rownames"])
        self.assertTList(d["colnames"], 17, ["int", "Int", "float", "bool",
                                             "boolean", "str", "when"])
        nan = float("nan")
        expected = {
            "int": (13, [1, 2, 3]),
            "Int": (13, [1, None, 3]),
            "float": (14, [0.5, nan, 2.5]),
            "bool": (10, [True, False, True]),
            "boolean": (10, [True, None, False]),
            "str": (16, ["a", None, "c"]),
        }
        self.assertEqual(list(d["data"]), list(expected) + ["when"])
        for name, (code, values) in expected.items():
            with self.subTest(column=name):
                self.assertTList(d["data"][name], code, values)
        # Date-times: POSIXct seconds in UTC.
        when = d["data"]["when"]
        self.assertEqual(type(when).__name__, "Vantorq.classed")
        self.assertTList(when["data"], 14, [1577923200.0, None, 1614816000.0])
        self.assertEqual(when["attributes"]["tzone"], "UTC")
        self.assertEqual(list(when["attributes"]["class"]), ["POSIXct", "POSIXt"])

    def test_round_trip_through_r_shape(self):
        original = self.frame()
        d = R.pandas_data_frame_to_list(original)
        frame = R.new_data_frame(d["data"], d["rownames"], d["colnames"],
                                 original.shape)
        back = frame.to_pandas()
        # R's integers are 32 bits wide.
        pd.testing.assert_frame_equal(
            back, original.astype({"int": np.int32, "Int": "Int32"}))
        self.assertIsInstance(back.index, pd.RangeIndex)

    def test_r_data_frame_to_pandas(self):
        columns = {"n": R.tlist_int([3, None]), "x": R.tlist_float([1.0, None]),
                   "s": R.tlist_unicode(["p", None]),
                   "b": R.tlist_bool([None, True])}
        frame = R.new_data_frame(columns, R.tlist_unicode(["r1", "r2"]),
                                 R.tlist_unicode(["n", "x", "s", "b"]), [2, 4])
        self.assertEqual(frame.dim, (2, 4))
        df = frame.to_pandas()
        self.assertEqual(list(df.index), ["r1", "r2"])
        self.assertEqual([str(t) for t in df.dtypes],
                         ["Int32", "float64", "object", "boolean"])
        self.assertIs(df["n"][1], pd.NA)
        self.assertTrue(np.isnan(df["x"][1]))
        self.assertIsNone(df["s"][1])
        d = frame.to_r()
        self.assertExactDict(d, ["data", "rownames", "colnames"])
        self.assertTList(d["rownames"], 17, ["r1", "r2"])
        self.assertTList(d["colnames"], 17, ["n", "x", "s", "b"])
        self.assertTList(d["data"]["b"], 10, [None, True])

    def test_row_names(self):
        cases = [
            ([1, 2, 3], None, pd.RangeIndex(3)),
            (R.tlist_int([1, 2, 3]), None, pd.RangeIndex(3)),
            ([None, -3], None, pd.RangeIndex(3)),
            ([2, 4, 6], ["2", "4", "6"], pd.Index([2, 4, 6])),
            (["a", "b", "c"], ["a", "b", "c"], pd.Index(["a", "b", "c"])),
        ]
        for rownames, r_rownames, index in cases:
            with self.subTest(rownames=rownames):
                frame = R.new_data_frame({"v": R.tlist_float([1.0, 2.0, 3.0])},
                                         rownames, "v", [3, 1])
                pd.testing.assert_index_equal(frame.to_pandas().index, index)
                got = frame.to_r()["rownames"]
                if r_rownames is None:
                    self.assertIsNone(got)
                else:
                    self.assertTList(got, 17, r_rownames)
        df = pd.DataFrame({"v": [1, 2]}, index=[10, 20])
        self.assertTList(R.pandas_data_frame_to_list(df)["rownames"], 17,
                         ["10", "20"])

    def test_one_row_frame_from_scalars(self):
        frame = R.new_data_frame({"a": 1, "b": "x", "c": 2.5}, 1,
                                 ["a", "b", "c"], [1, 3])
        df = frame.to_pandas()
        self.assertEqual(df.to_dict("list"), {"a": [1], "b": ["x"],
                                              "c": [2.5]})
        self.assertEqual([str(t) for t in df.dtypes],
                         ["int32", "object", "float64"])

    def test_object_columns_and_duplicate_names(self):
        df = pd.DataFrame([[1, "a", np.nan], [2, np.nan, 3]],
                          columns=["k", "k", 5])
        d = R.pandas_data_frame_to_list(df)
        self.assertTList(d["colnames"], 17, ["k", "k", "5"])
        self.assertEqual(list(d["data"]), ["k", "k.1", "5"])
        self.assertTList(d["data"]["k.1"], 16, ["a", None])
        self.assertTList(d["data"]["5"], 14, [float("nan"), 3.0])
        frame = R.to_r(df, True)
        self.assertEqual(type(frame).__name__, "Vantorq.data_frame")
        self.assertEqual(list(frame.to_pandas().columns), ["k", "k", "5"])
        mixed = pd.DataFrame({"m": [1, "a", None]})
        self.assertTList(R.pandas_data_frame_to_list(mixed)["data"]["m"], 16,
                         ["1", "a", None])
        cat = pd.DataFrame({"c": pd.Categorical(["u", None, "u"])})
        factor = R.pandas_data_frame_to_list(cat)["data"]["c"]
        self.assertEqual(type(factor).__name__, "Vantorq.classed")
        self.assertTList(factor["data"], 13, [1, None, 1])
        self.assertTList(factor["attributes"]["levels"], 17, ["u"])
        self.assertTList(R.pandas_data_frame_to_list(pd.DataFrame({"z": [1j]}))["data"]["z"],
                         15, [1j])


class TestTree(Helpers):
    def sample(self):
        return Tree("S", [Tree("NP", ["I"]),
                          Tree("VP", ["saw", Tree("NP", ["it"])])])

    def test_nltk_to_dict(self):
        d = R.nltk_tree_to_dict(self.sample())
        self.assertExactDict(d, ["value", "children"])
        self.assertEqual(d["value"], "S")
        np_, vp = d["children"]
        for node in (np_, vp, vp["children"][1]):
            self.assertEqual(type(node).__name__, "Vantorq.Tree")
            self.assertEqual(list(node), ["value", "children"])
        self.assertEqual(np_, {"value": "NP", "children": ["I"]})
        self.assertEqual(vp["children"][0], "saw")
        self.assertEqual(R.to_r(vp, True), dict(vp))
        self.assertIs(type(R.to_r(vp, True)), dict)

    def test_round_trip(self):
        original = self.sample()
        d = R.nltk_tree_to_dict(original)
        self.assertEqual(R.new_tree(d).to_nltk_tree(), original)
        # children arriving as already-built nltk trees, a bare leaf string
        built = R.new_tree({"value": "S", "children": [
            original[0], R.new_tree({"value": "VP", "children": "ran"})]})
        self.assertEqual(type(built["children"][0]).__name__, "Vantorq.Tree")
        self.assertEqual(built.to_nltk_tree(),
                         Tree("S", [Tree("NP", ["I"]), Tree("VP", ["ran"])]))
        empty = R.new_tree({"value": "X", "children": None})
        self.assertEqual(empty.to_nltk_tree(), Tree("X", []))


class TestNumpyHelpers(Helpers):
    def test_vector_to_tlist(self):
        cases = [
            (np.array([True, False]), 10, [True, False]),
            (np.array([1, -2], dtype=np.int32), 13, [1, -2]),
            (np.array([7], dtype=np.uint8), 13, [7]),
            (np.array([0.5, np.nan], dtype=np.float32), 14, [0.5, nan]),
            (np.array([1.5, np.nan]), 14, [1.5, nan]),
            (np.array(["a", "bc"]), 16, ["a", "bc"]),
            (np.array([b"a", b"bc"]), 16, [b"a", b"bc"]),
            (np.array([True, None], dtype=object), 10, [True, None]),
            (np.array([None, None], dtype=object), 10, [None, None]),
            (np.array([1, None, np.int64(3)], dtype=object), 13,
             [1, None, 3]),
            (np.array([1, 2.5, None], dtype=object), 14, [1.0, 2.5, None]),
            (np.array(["x", None, np.nan], dtype=object), 16,
             ["x", None, None]),
            (np.array([1 + 2j]), 15, [1 + 2j]),
            (np.array([1j, None], dtype=object), 15, [1j, None]),
            (np.array([2 ** 31, 1]), 14, [2.0 ** 31, 1.0]),
            (np.float64(2.5), 14, [2.5]),
            (np.int16(4), 13, [4]),
            (np.bool_(True), 10, [True]),
            (np.array(3.0), 14, [3.0]),
            (np.array([], dtype=np.float64), 14, []),
        ]
        for arr, code, values in cases:
            with self.subTest(arr=arr):
                self.assertTList(R.numpy_vector_to_tlist(arr, 140), code,
                                 values)
                self.assertTList(R.to_r(arr, True), code, values)

    def test_vector_to_tlist_rejects(self):
        cases = [
            (np.zeros(2, dtype="V4"), TypeError, "not supported"),
            (np.array([1], dtype="timedelta64[Y]"), TypeError, "no fixed"),
            (np.zeros((2, 2)), ValueError, ""),
        ]
        for arr, error, text in cases:
            with self.subTest(arr=arr):
                with self.assertRaisesRegex(error, text):
                    R.numpy_vector_to_tlist(arr, 140)

    def test_vector_r_forms(self):
        dates = R.numpy_vector_to_tlist(
            np.array(["2020-01-01", "NaT"], dtype="datetime64[D]"), 140)
        self.assertEqual(type(dates).__name__, "Vantorq.classed")
        self.assertTList(dates["data"], 14, [18262.0, None])
        self.assertEqual(dates["attributes"], {"class": "Date"})
        wide = R.numpy_vector_to_tlist(np.array([2 ** 62 + 1]), 140)
        self.assertEqual(type(wide).__name__, "Vantorq.classed")
        self.assertIn("2^53", wide["warning"])
        # Past 2^53 but held exactly by a double: no warning.
        exact = R.numpy_vector_to_tlist(np.array([2 ** 62, -2 ** 60]), 140)
        self.assertTList(exact, 14, [2.0 ** 62, -2.0 ** 60])
        objects = R.numpy_vector_to_tlist(
            np.fromiter([[1], "a"], dtype=object, count=2), 140)
        self.assertIs(type(objects), list)
        self.assertEqual(objects, [[1], "a"])
        fields = R.numpy_vector_to_tlist(
            np.array([(1, 0.5)], dtype=[("a", "i4"), ("b", "f8")]), 140)
        self.assertEqual(type(fields).__name__, "Vantorq.data_frame")
        self.assertEqual(list(fields.colnames), ["a", "b"])
        self.assertTList(fields["b"], 14, [0.5])

    def test_numpy_array_from_tlist(self):
        cases = [
            (R.tlist_bool([True, False]), np.dtype(bool), [True, False]),
            (R.tlist_bool([True, None]), np.dtype(object), [True, None]),
            (R.tlist_int([1, 2]), np.dtype(np.int64), [1, 2]),
            (R.tlist_long([1, None]), np.dtype(np.float64), [1.0, nan]),
            (R.tlist_float([1.5, None]), np.dtype(np.float64), [1.5, nan]),
            (R.tlist_unicode(["a", "bc"]), np.dtype("<U2"), ["a", "bc"]),
            (R.tlist_unicode(["a", None]), np.dtype(object), ["a", None]),
            (R.tlist_string([b"a", "b"]), np.dtype(object), [b"a", "b"]),
            (R.tlist_unicode([]), np.dtype("<U1"), []),
            ([1, 2, None], np.dtype(np.float64), [1.0, 2.0, nan]),
        ]
        for tl, dtype, values in cases:
            with self.subTest(values=tl):
                arr = R.numpy_array(tl)
                self.assertEqual(arr.ndim, 1)
                self.assertEqual(arr.dtype, dtype)
                for got, want in zip(arr.tolist(), values):
                    self.assertTrue(same_value(got, want), (got, want))

    def test_matrix_dict_is_by_row(self):
        m = np.array([[1.0, np.nan, 3.0], [4.0, 5.0, 6.0]])
        d = R.numpy_matrix_to_dict(m)
        self.assertExactDict(d, ["data", "nrow", "ncol", "dimnames"])
        self.assertTList(d["data"], 14, [1.0, nan, 3.0, 4.0, 5.0, 6.0])
        self.assertEqual((d["nrow"], d["ncol"], d["dimnames"]), (2, 3, None))
        fortran = np.asfortranarray(np.arange(6).reshape(2, 3))
        self.assertEqual(list(R.numpy_matrix_to_dict(fortran)["data"]),
                         [0, 1, 2, 3, 4, 5])
        ints = np.array([[1, 2, 3], [4, 5, 6]])
        self.assertEqual(R.to_r(ints, True), R.numpy_matrix_to_dict(ints))
        with self.assertRaises(ValueError):
            R.numpy_matrix_to_dict(np.zeros(3))

    def test_array_dict(self):
        arr = np.array([1.0, None, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0],
                       dtype=object).reshape(2, 2, 2)
        d = R.numpy_array_to_tlist(arr, 310)
        self.assertExactDict(d, ["values", "dim"])
        self.assertTList(d["values"], 14,
                         [1.0, None, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0])
        self.assertTList(d["dim"], 12, [2, 2, 2])
        self.assertEqual(R.to_r(arr, True), d)


class TestContainerType(Helpers):
    def test_table(self):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", PendingDeprecationWarning)
            numpy_matrix = np.matrix([[1, 2]])
        cases = [
            ([1], 400), ((1,), 401), ({"a": 1}, 430), (3, 700), ("s", 700),
            (None, 700), (object(), 700), ({1, 2}, 700),
            (R.vec_int([1], None), 100), (R.tlist_int([1]), 120),
            (R.ttuple_int([1]), 130), (R.matrix_int([1], (1, 1), None), 200),
            (R.new_array([1], (1, 1, 1), None, 13), 300),
            (Tree("S", ["x"]), 410),
            (R.new_tree({"value": "S", "children": ["x"]}), 411),
            (R.simple_triplet_matrix_from_dict(
                {"i": 1, "j": 1, "v": 1.0, "nrow": 1, "ncol": 1}), 420),
            (R.new_data_frame({"a": 1}, 1, "a", [1, 1]), 500),
            (np.float64(1.0), 140), (np.arange(3), 140), (np.array(1), 140),
            (np.zeros((2, 2)), 220), (numpy_matrix, 220),
            (np.zeros((2, 2, 2)), 310),
            (cvxopt.matrix([1.0]), 230),
            (cvxopt.spmatrix([1.0], [0], [0]), 421),
            (pd.DataFrame({"a": [1]}), 510),
            (R.Vantorq_Error(), 700),
        ]
        dense = np.eye(3)
        for fmt, code in (("bsr", 422), ("coo", 423), ("csc", 424),
                          ("csr", 425), ("dia", 426), ("dok", 427),
                          ("lil", 428)):
            cases.append((sparse.coo_matrix(dense).asformat(fmt), code))
        for obj, code in cases:
            with self.subTest(obj=type(obj).__name__, expected=code):
                self.assertEqual(R.get_container_type(obj), code)


class TestToR(Helpers):
    def test_table(self):
        marker = object()
        cases = [
            (R.tlist_int([1, 2]), [1, 2], list),
            (R.ttuple_float([1.0]), (1.0,), tuple),
            (R.vec_unicode(["a"], None), ["a"], list),
            (R.vec_int([1, 2], ["x", "y"]), {"x": 1, "y": 2}, dict),
            (frozenset([3]), [3], list),
            ({4}, [4], list),
            ([1, 2], [1, 2], list),
            ("text", "text", str),
            (marker, marker, object),
        ]
        for obj, expected, kind in cases:
            with self.subTest(obj=obj):
                got = R.to_r(obj, True)
                self.assertIs(type(got), kind)
                self.assertEqual(got, expected)
        tl = R.tlist_int([1])
        self.assertIs(R.to_r(tl, False), tl)

    def test_foreign_objects(self):
        stm = R.to_r(sparse.csr_matrix(np.array([[0, 2.5], [1.0, 0]])), True)
        self.assertEqual(type(stm).__name__, "Vantorq.simple_triplet_matrix")
        self.assertEqual(stm.to_csr().toarray().tolist(), [[0, 2.5], [1.0, 0]])
        frame = R.to_r(pd.DataFrame({"a": [1, 2]}), True)
        self.assertEqual(type(frame).__name__, "Vantorq.data_frame")
        self.assertEqual(frame.dim, (2, 1))
        self.assertEqual(list(frame.to_r()["data"]["a"]), [1, 2])


class TestError(Helpers):
    def test_error_object(self):
        err = R.Vantorq_Error()
        self.assertEqual((err.message, err.domain, err.error_type),
                         ("", "", ""))
        err.message, err.domain, err.error_type = "boom", "py", "ValueError"
        d = err.to_r()
        self.assertExactDict(d, ["message", "domain", "error_type"])
        self.assertEqual(list(d.values()), ["boom", "py", "ValueError"])
        self.assertIn("boom", repr(err))
        self.assertEqual(str(err), "boom")


class TestWithoutOptionalLibraries(unittest.TestCase):
    SCRIPT = textwrap.dedent("""
        import sys
        for name in %(blocked)r:
            sys.modules[name] = None
        main = {"__name__": "__main__"}
        exec(%(start)r, main)
        R = main["__R__"]

        assert list(R.tlist_float([1.0, None])) == [1.0, None]
        assert R.vec_int([1, 2], ["a", "b"])._has_names()
        m = R.matrix_int([1, 2, 3, 4, 5, 6], (2, 3), [["a", "b"], None])
        assert m.to_list_of_list() == [[1, 3, 5], [2, 4, 6]]
        assert list(m.to_r()["data"]) == [1, 2, 3, 4, 5, 6]
        a = R.new_array([1, 2], (1, 1, 2), None, 13)
        assert list(a.to_r()["dim"]) == [1, 1, 2]
        stm = R.simple_triplet_matrix_from_dict(
            {"i": [1], "j": [2], "v": [3.0], "nrow": 2, "ncol": 2})
        assert list(stm.to_r()["j"]) == [2]
        frame = R.new_data_frame({"a": R.tlist_int([1, 2])}, [1, 2], "a",
                                 [2, 1])
        assert frame.to_pandas() is None
        assert list(frame.to_r()["data"]["a"]) == [1, 2]
        tree = R.new_tree({"value": "S", "children": ["x"]})
        assert R.get_container_type(tree) == 411
        for obj, code in (([1], 400), (m, 200), (stm, 420), (frame, 500),
                          (object(), 700)):
            assert R.get_container_type(obj) == code, (obj, code)
        assert R.to_r({1}, True) == [1]
        assert R.Vantorq_Error().to_r()["message"] == ""

        calls = [
            lambda: R.numpy_array(R.tlist_int([1])),
            lambda: R.matrix_to_numpy(m),
            lambda: R.matrix_to_cvxopt(m),
            lambda: a.to_numpy(),
            lambda: stm.to_csr(),
            lambda: stm.to_cvxopt_sparse_matrix(),
            lambda: tree.to_nltk_tree(),
            lambda: R.numpy_vector_to_tlist([1], 140),
        ]
        for number, call in enumerate(calls):
            try:
                call()
            except ImportError:
                pass
            else:
                raise AssertionError("call %%d did not raise" %% number)
        print("ok")
    """)

    def test_everything_else_works(self):
        blocked = OPTIONAL + ("scipy.sparse", "nltk.tree")
        script = self.SCRIPT % {"blocked": blocked, "start": START}
        run = subprocess.run([sys.executable, "-c", script],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.strip(), "ok")


if __name__ == "__main__":
    unittest.main()
