# Random Python values and what they are after a trip to R and back
# (test-Vantorq-roundtrip.R).  Run in __main__.
#
# The rules, for a value converted to R with simplification and back:
# - None, bools, floats (nan, inf and -0.0 included), str and bytes (an R
#   raw vector) stay as they are; an int comes back when R's integer holds
#   it (-2**31 < i < 2**31), else as the float R's double holds.
# - A list or tuple whose first element is a scalar (None, bool, int,
#   float or str) and whose other elements are scalars of the same kind or
#   None becomes an R vector: it comes back as a list of its values (None
#   for a missing one, nan in a float vector), or as the plain scalar when
#   it has one element; all None gives a list of as many None.  An int
#   beyond R's integer range is of the kind of floats and of the kind of
#   ints: with either it makes a float vector (ints and floats without one
#   stay a list).  Other lists and tuples come back as lists of their
#   elements, each by these rules.  [] and () come back as [].
# - A dict with str keys comes back a dict, each value by these rules.
# - A numpy array: 0-d as its scalar; 1-d as a 1-d list (a scalar when it
#   has one element); 2-d as a matrix and 3-d as an array of the same
#   shape and values.
import math
import random

import numpy as np

_INTS = [0, 1, -1, 42, 2**31 - 1, -(2**31 - 1), 2**31, -(2**31), 2**40]
_FLOATS = [0.0, -0.0, 1.5, 1e300, -1e-300, math.inf, -math.inf, math.nan, math.pi]
_STRS = ["a", "", "NA", "\u00e9", "\u65e5\u672c\u8a9e", "x y"]
_BYTES = [b"a", b"", b"xyz"]
_KEYS = ["a", "b", "c", "\u00e9t\u00e9", "\u65e5\u672c", "x y"]

_NONE, _BOOL, _INT, _FLOAT, _STR = 0, 10, 13, 14, 16


def _scalar(rng, kind):
    if kind == _BOOL:
        return rng.random() < 0.5
    if kind == _INT:
        return rng.choice(_INTS)
    if kind == _FLOAT:
        return rng.choice(_FLOATS)
    return rng.choice(_STRS) if rng.random() < 0.8 else rng.choice(_BYTES)


def _numpy(rng):
    shape = rng.choice([(), (0,), (1,), (2,), (4,), (1, 1), (2, 3), (3, 1), (2, 2, 2), (1, 2, 2)])
    n = int(np.prod(shape)) if shape else 1
    dtype = rng.choice(["int", "float", "bool", "str"])
    if dtype == "int":
        values = [rng.choice([0, 1, -7, 2**31 - 1]) for _ in range(n)]
        arr = np.array(values, dtype=np.int64)
    elif dtype == "float":
        arr = np.array([rng.choice(_FLOATS) for _ in range(n)], dtype=np.float64)
    elif dtype == "bool":
        arr = np.array([rng.random() < 0.5 for _ in range(n)], dtype=bool)
    else:
        arr = np.array([rng.choice(_STRS) for _ in range(n)], dtype=str)
    return arr.reshape(shape)


def rt_py_value(rng, depth=0, max_depth=3):
    deep = depth < max_depth
    kinds = ["none", "bool", "int", "float", "str", "homogeneous", "homogeneous", "numpy"]
    if deep:
        kinds += ["list", "list", "tuple", "dict", "dict"]
    kind = rng.choice(kinds)
    if kind == "none":
        return None
    if kind in ("bool", "int", "float", "str"):
        return _scalar(rng, {"bool": _BOOL, "int": _INT, "float": _FLOAT, "str": _STR}[kind])
    if kind == "homogeneous":
        code = rng.choice([_BOOL, _INT, _FLOAT, _STR])
        items = [None if rng.random() < 0.2 else _scalar(rng, code)
                 for _ in range(rng.choice([0, 1, 2, 3, 5]))]
        return items if rng.random() < 0.7 else tuple(items)
    if kind == "numpy":
        return _numpy(rng)
    n = rng.choice([0, 1, 2, 3, 4])
    if kind == "dict":
        return {k: rt_py_value(rng, depth + 1, max_depth) for k in rng.sample(_KEYS, n)}
    items = [rt_py_value(rng, depth + 1, max_depth) for _ in range(n)]
    return items if kind == "list" else tuple(items)


def _code(e):
    if e is None:
        return _NONE
    if e is True or e is False:
        return _BOOL
    t = type(e)
    if t is int:
        return _INT if -2**31 < e < 2**31 else _FLOAT
    if t is float:
        return _FLOAT
    if t is str:
        return _STR
    return -1


def _common_code(v):
    # The R vector type of a list's elements, or -1 for a list.
    codes = [_code(e) for e in v]
    t0 = codes[0]
    if t0 < 0:
        return -1
    numbers = (_INT, _FLOAT)
    small = big = real = False
    for e, c in zip(v, codes):
        if c == _NONE:
            continue
        if c != t0 and not (c in numbers and t0 in numbers):
            return -1
        if c == _INT:
            small = True
        elif c == _FLOAT:
            if type(e) is int:
                big = True
            else:
                real = True
    if small and real:
        return -1
    return _FLOAT if big or real else t0


def _element(e, code):
    # The value of one scalar in an R vector: None for NA.
    if e is None:
        return math.nan if code == _FLOAT else None
    if code == _FLOAT:
        return float(e)
    return e


def _vector_back(values):
    # An R vector of these values back in Python.
    return values[0] if len(values) == 1 else list(values)


def rt_expected(v):
    if v is None:
        return None
    if type(v) is bytes:
        return v
    if _code(v) >= 0:
        return _element(v, _code(v))
    if isinstance(v, np.ndarray):
        values = [x.item() if hasattr(x, "item") else x for x in v.flatten(order="C")]
        if v.ndim == 0:
            return _element(values[0], _code(values[0]))
        if v.ndim == 1:
            return _vector_back(values) if values else []
        if v.ndim == 2:
            by_column = [x.item() for x in v.flatten(order="F")]
            return ("matrix", v.shape[0], v.shape[1], by_column, None)
        return ("array", tuple(v.shape), values)
    if type(v) is dict:
        return {k: rt_expected(x) for k, x in v.items()}
    if type(v) in (list, tuple):
        if not v:
            return []
        t0 = _common_code(v)
        if t0 >= 0:
            if t0 == _NONE:
                return [None] * len(v)
            return _vector_back([_element(e, t0) for e in v])
        return [rt_expected(e) for e in v]
    raise TypeError("no rule for %r" % (v,))


def rt_plain(v):
    # The helper namespace's shapes as plain Python values.
    name = type(v).__name__
    if name == "Vantorq.matrix":
        d = v.to_r()
        return ("matrix", d["nrow"], d["ncol"], [rt_plain(x) for x in d["data"]], d["dimnames"])
    if name == "Vantorq.array":
        d = v.to_r()
        return ("array", tuple(d["dim"]), [rt_plain(x) for x in d["values"]])
    if isinstance(v, dict):
        return {k: rt_plain(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)):
        return [rt_plain(x) for x in v] if isinstance(v, list) else tuple(rt_plain(x) for x in v)
    return v


def rt_same(a, b):
    if type(a) is not type(b):
        return False
    if type(a) is float:
        if math.isnan(a) or math.isnan(b):
            return math.isnan(a) and math.isnan(b)
        return a == b and math.copysign(1, a) == math.copysign(1, b)
    if type(a) in (list, tuple):
        return len(a) == len(b) and all(rt_same(x, y) for x, y in zip(a, b))
    if type(a) is dict:
        return list(a) == list(b) and all(rt_same(a[k], b[k]) for k in a)
    return a == b


def rt_make(seed):
    # The value for case `seed`, kept as rt_src.
    global rt_src
    rt_src = rt_py_value(random.Random(seed))


def rt_check(src, back):
    # "" when `back` is what `src` should come back as, else both.
    want = rt_expected(src)
    got = rt_plain(back)
    if rt_same(want, got):
        return ""
    return "source %r\n   expected %r\n   got %r" % (src, want, got)
