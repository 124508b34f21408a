# Python-side data and functions of the benchmark workloads.  Run once in
# each bridge's interpreter, so both bridges see the same data (fixed seed).
import numpy as np
import pandas as pd
import scipy.sparse as sparse


def f():
    return None


def g(x):
    return x


_rng = np.random.default_rng(20240501)

# lists of Python scalars
l = _rng.random(1_000_000).tolist()
il = _rng.integers(-1_000_000, 1_000_000, 1_000_000).tolist()
sl = ["s%06d" % v for v in _rng.integers(0, 1_000_000, 100_000)]

# a C-ordered float64 matrix, as numpy makes them by default
a = _rng.random((1000, 1000))

# a small float64 vector: a call's fixed costs dominate its conversion
small_arr = np.arange(10.0)

# a float64 vector held in __main__ (Python may write to it: a bridge must
# copy it), and one over immutable memory (a bridge may share it)
v = _rng.random(1_000_000)
vro = np.frombuffer(v.tobytes())

# 5 double and 5 character columns; the strings come from a pool of 1000
# labels, as categorical text usually does
_pdf = {}
for _k in range(5):
    _pdf["d%d" % _k] = _rng.random(100_000)
for _k in range(5):
    _pool = np.array(["lab%04d" % v for v in range(1000)], dtype=object)
    _pdf["c%d" % _k] = _pool[_rng.integers(0, 1000, 100_000)]
pdf = pd.DataFrame(_pdf)

# list of small dicts
dl = [{"a": 1.0, "b": "x", "c": True} for _ in range(10_000)]

# 1000 x 1000 sparse matrix, 1% dense
spy = sparse.random(1000, 1000, density=0.01, format="csc",
                    random_state=20240501)

del _k, _pool, _pdf


# A generator of ints, and a Python loop calling a function n times, for
# iteration and R callbacks.
def gen(n):
    for i in range(n):
        yield i


def loop_call(fn, n):
    for i in range(n):
        fn(i)


# 5 double and 5 string columns of 100000 distinct strings each
_u = np.array(["u%07d" % v for v in range(500_000)], dtype=object)[_rng.permutation(500_000)]
pdf_str = pd.DataFrame(dict(
    [("d%d" % k, _rng.random(100_000)) for k in range(5)]
    + [("c%d" % k, _u[k * 100_000:(k + 1) * 100_000]) for k in range(5)]))
del _u

# one Categorical column of 1e6 rows, 100 categories
pdf_cat = pd.DataFrame({"f": pd.Categorical.from_codes(
    _rng.integers(0, 100, 1_000_000), ["lev%03d" % k for k in range(100)])})


# one column of each class: float64, int32, str (distinct), Categorical, bool
pdf5 = pd.DataFrame({
    "d": _rng.random(1_000_000), "i": _rng.integers(0, 1000, 1_000_000).astype("int32"),
    "s": np.array(["s%08d" % v for v in _rng.permutation(1_000_000)], dtype=object),
    "f": pd.Categorical.from_codes(_rng.integers(0, 100, 1_000_000), ["lev%03d" % k for k in range(100)]),
    "b": _rng.random(1_000_000) < 0.5})


# The data of the per-size rows: made for one n at a time.
def sizes_setup(n, heavy):
    g = globals()
    r = np.random.default_rng(n)
    g["z_l"] = r.random(n).tolist()
    g["z_il"] = r.integers(-1_000_000, 1_000_000, n).tolist()
    g["z_sl"] = ["s%08d" % v for v in r.permutation(n)]
    g["z_v"] = r.random(n)
    if not heavy:
        return
    g["z_d"] = dict(zip(["k%d" % i for i in range(n)], r.random(n).tolist()))
    g["z_dl"] = [{"a": 1.0, "b": "x", "c": True} for _ in range(n)]
    g["z_pdf"] = pd.DataFrame({
        "d": r.random(n), "i": r.integers(0, 1000, n).astype("int32"),
        "s": np.array(["s%08d" % v for v in r.permutation(n)], dtype=object),
        "f": pd.Categorical.from_codes(r.integers(0, 100, n), ["lev%03d" % k for k in range(100)]),
        "b": r.random(n) < 0.5})


def sizes_clear():
    for k in ["z_l", "z_il", "z_sl", "z_v", "z_d", "z_dl", "z_pdf", "z_x", "z_ix", "z_chr",
              "z_nl", "z_rec", "z_df", "z_xn"]:
        globals().pop(k, None)


def py_size(name):
    # The value's size in Python: the container and its elements
    # (sys.getsizeof summed one level down; a frame's memory_usage).
    import sys
    o = globals()[name]
    if isinstance(o, pd.DataFrame):
        return int(o.memory_usage(index=True, deep=True).sum())
    if isinstance(o, np.ndarray):
        return int(o.nbytes)
    if isinstance(o, dict):
        return sys.getsizeof(o) + sum(sys.getsizeof(k) + sys.getsizeof(v) for k, v in o.items())
    if isinstance(o, list):
        s = sys.getsizeof(o)
        for e in o:
            s += sys.getsizeof(e)
            if isinstance(e, dict):
                s += sum(sys.getsizeof(v) for v in e.values())
        return s
    return sys.getsizeof(o)
