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
