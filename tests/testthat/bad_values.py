# Python values that are not what their type names or protocols promise,
# for the bad-input tests (test-core-bad-inputs.R): classes named
# like the helper namespace's shape classes but without their methods or
# with methods that return nonsense, objects whose protocols raise, values
# that have no R form, and cycles.  Run in __main__; defines the dict
# vq_adversarial.
import sys

import numpy as np


def _named(name, base, methods=None):
    cls = type(name, (base,), dict(methods or {}))
    cls.__name__ = name
    cls.__qualname__ = name
    return cls


class _Raiser:
    def __len__(self):
        raise RuntimeError("len")

    def __getattr__(self, name):
        raise RuntimeError("attr " + name)

    def __iter__(self):
        raise RuntimeError("iter")

    def __bool__(self):
        raise RuntimeError("bool")


class _BadLenList(list):
    def __len__(self):
        raise RuntimeError("len")


class _StrSubclass(str):
    pass


_V = _named("Vantorq.vector", list)
_TL = _named("Vantorq.tlist", list)
_M = _named("Vantorq.matrix", list)
_A = _named("Vantorq.array", list)
_TT = _named("Vantorq.ttuple", tuple)
_S = _named("Vantorq.simple_triplet_matrix", dict)
_DF = _named("Vantorq.data_frame", dict)
_T = _named("Vantorq.Tree", dict)
_E = _named("Vantorq.error", object)


def _lying(base, code, items=(1, 2)):
    # A shape-class instance whose _r_type() says `code`, whose
    # _has_names() says yes without there being names, and whose to_r()
    # returns a dict with none of the keys the converters read.
    cls = _named(base.__name__, base, {"_r_type": lambda self: code,
                                       "_has_names": lambda self: True,
                                       "to_r": lambda self: {"bogus": 1}})
    return cls(items)


vq_adversarial = {
    "protocols that raise": _Raiser(),
    "a list whose len() raises": _BadLenList([1, 2]),
    "a str subclass": _StrSubclass("x"),
    "2**100": 2**100,
    "-2**100": -2**100,
    "nan": float("nan"),
    "bytes that are not UTF-8": b"\xff\xfe",
    "a lone surrogate": "\udcff",
    "a str with NUL": "a\x00b",
    "an empty vector": _V(),
    "a vector without _r_type": _V([1, 2]),
    "a vector of type 99": _lying(_V, 99),
    "a vector of type -5": _lying(_V, -5),
    "a vector of type 'x'": _lying(_V, "x"),
    "a vector of type 2**70": _lying(_V, 2**70),
    "a float vector of strings": _lying(_V, 14, ("a", None)),
    "a bool vector of floats": _lying(_V, 10, (1.5, "x")),
    "a string vector of ints": _lying(_V, 16, (1, None, [1])),
    "a tlist of type 99": _lying(_TL, 99),
    "an int tlist of objects": _lying(_TL, 13, (object(), 2**80)),
    "a string ttuple of objects": _lying(_TT, 16, (object(),)),
    "a matrix with a useless to_r": _lying(_M, 14),
    "a matrix without to_r": _M([1, 2]),
    "an array without to_r": _A([1]),
    "an array with a useless to_r": _lying(_A, 14),
    "an empty simple triplet matrix": _S(),
    "a simple triplet matrix of nonsense": _S(i=[1], j="x", v=None),
    "an empty data frame shape": _DF(),
    "a data frame shape of nonsense": _DF(data=5, rownames=object(), colnames=[1]),
    "an empty tree": _T(),
    "a tree of nonsense": _T(value=None, children=5),
    "an error object without fields": _E(),
    "a class named DataFrame": _named("DataFrame", object)(),
    "a class named cvxopt.base.matrix": _named("cvxopt.base.matrix", object)(),
    "a class named cvxopt.base.spmatrix": _named("cvxopt.base.spmatrix", object)(),
    "numpy 0-d": np.array(5),
    "numpy objects": np.array([object(), None], dtype=object),
    "numpy 2-d objects": np.array([[object()]], dtype=object),
    "numpy empty 3-d": np.zeros((0, 2, 3)),
    "numpy complex": np.array([1j]),
    "numpy datetime": np.array(["2020-01-01"], dtype="datetime64[D]"),
    "numpy structured": np.zeros(2, dtype=[("a", "i4"), ("b", "f8")]),
    "numpy 2**62": np.array([2**62]),
    "numpy uint64 max": np.array([2**64 - 1], dtype=np.uint64),
    "numpy str": np.array(["a", "bb"]),
    "numpy bytes": np.array([b"a\xff"]),
    "numpy masked": np.ma.masked_array([1, 2], mask=[0, 1]),
    "numpy 32-d": np.zeros((1,) * 32),
    "a dict with odd keys": {(1, 2): 1, None: 2, 1.5: 3, b"\xff": 4, frozenset(): 5},
    "nested dicts with int keys": {1: {2: {3: [None, True]}}},
    "a list of every kind": [None, True, 1, 1.5, "s", b"b", [], {}, (), set()],
    "nested empty tuples": ((((),),),),
    "a set": {1, 2},
    "a generator": (i for i in range(3)),
    "a module": sys,
    "a type": type,
    "an exception": ValueError("x"),
}

_l = [1]
_l.append(_l)
vq_adversarial["a list holding itself"] = _l
_d = {}
_d["d"] = _d
vq_adversarial["a dict holding itself"] = _d
_t = _T(value="a", children=[])
_t["children"].append(_t)
vq_adversarial["a tree holding itself"] = _t

try:
    import pandas as pd
    vq_adversarial.update({
        "pandas empty": pd.DataFrame(),
        "pandas duplicate columns": pd.DataFrame([[1, 2]], columns=["a", "a"]),
        "pandas object column": pd.DataFrame({"a": [object(), None]}),
        "pandas multi-index": pd.DataFrame(
            {"a": [1, 2]}, index=pd.MultiIndex.from_tuples([(1, 2), (3, 4)])),
        "pandas categorical": pd.DataFrame({"a": pd.Categorical(["x", None])}),
        "pandas datetimes": pd.DataFrame({"a": pd.to_datetime(["2020-01-01", None])}),
        "pandas nullable int": pd.DataFrame({"a": pd.array([1, None], dtype="Int64")}),
        "pandas series": pd.Series([1, 2]),
    })
except ImportError:
    pass

try:
    import scipy.sparse as sp
    vq_adversarial.update({
        "scipy empty": sp.csr_matrix((0, 0)),
        "scipy complex": sp.csr_matrix(np.array([[1j]])),
        "scipy bool": sp.csr_matrix(np.array([[True]])),
        "scipy 2**40": sp.coo_matrix(np.array([[2**40]])),
    })
    if hasattr(sp, "csr_array"):
        vq_adversarial["scipy sparse array"] = sp.csr_array(np.eye(2))
except ImportError:
    pass

try:
    import cvxopt
    vq_adversarial.update({
        "cvxopt empty": cvxopt.matrix([], (0, 0), "d"),
        "cvxopt complex": cvxopt.matrix([1j]),
        "cvxopt sparse empty": cvxopt.spmatrix([], [], [], (0, 0)),
    })
except ImportError:
    pass
