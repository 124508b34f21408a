# Python fixtures of the Python-to-R conversion tests: classes and values
# defined in __main__ by use_py_fixture() at the start of each test.

# Simple triplet matrices come back from Python; as.matrix() of one needs
# slam's methods, whichever test file runs first.
if (requireNamespace("slam", quietly = TRUE)) loadNamespace("slam")

# For test-py-to-r-classify.R.
define_py_fixture("py_to_r_classify", needs = c("numpy", "pandas", "scipy", "cvxopt", "nltk"), "
import numpy as np, pandas as pd, scipy.sparse as sp, cvxopt, nltk

class MyFloat(float): pass
class MyList(list): pass
class DataFrame(object): pass      # any class of that name counts as pandas'

class NoClass(object):             # isinstance() against numpy raises
    @property
    def __class__(self):
        raise RuntimeError('no class')

class FakeArray(object):           # passes the numpy test, has no shape
    __class__ = property(lambda self: np.ndarray)

class NoShape(np.ndarray):         # shape raises
    @property
    def shape(self):
        raise RuntimeError('no shape')
")

# For test-py-to-r-dispatch.R.
define_py_fixture("py_to_r_dispatch", needs = "numpy", "
import collections, numpy as np
class Thing(object): pass
def gen():
    yield 1
")

# For test-py-to-r-lists.R.
define_py_fixture("py_to_r_lists", "
class Shrinking(object):
    # Converting it empties the list that holds it.
    def __init__(self, owner):
        self.owner = owner
Shrinking.__name__ = Shrinking.__qualname__ = 'Vantorq.error'
def _shrink_to_r(self):
    del self.owner[:]
    return {'message': 'm', 'domain': 'd', 'error_type': 't'}
Shrinking.to_r = _shrink_to_r
")

# For test-py-to-r-refcount.R.
define_py_fixture("py_to_r_refcount", needs = c("numpy", "pandas", "scipy", "cvxopt", "nltk"), "
import sys
import numpy as np, pandas as pd, scipy.sparse as sp, cvxopt
from nltk import Tree
M = type(__R__.matrix_int([1], (1, 1)))
A = type(__R__.new_array([1], (1,), None, 13))
VEC = type(__R__.vec_int([], None))

s1 = 'sentinel-%d' % id(object())
f1 = float(len(s1)) + 0.25
big = 10**30 + 7
i1 = 10**6 + len(s1)
inner = {'k': s1, 'l': [f1, None]}
payload = __R__.tlist_float([f1])
dims = __R__.tlist_int([1])

class PayloadMatrix(M):
    def to_r(self):
        return {'data': payload, 'nrow': 1, 'ncol': 1, 'dimnames': None}
PayloadMatrix.__name__ = PayloadMatrix.__qualname__ = 'Vantorq.matrix'

class NoDictMatrix(M):
    def to_r(self):
        return [payload, s1]
NoDictMatrix.__name__ = NoDictMatrix.__qualname__ = 'Vantorq.matrix'

class PayloadArray(A):
    def to_r(self):
        return {'values': payload, 'dim': dims}
PayloadArray.__name__ = PayloadArray.__qualname__ = 'Vantorq.array'

class BadNames(VEC):
    def _has_names(self):
        raise ValueError(s1)
BadNames.__name__ = BadNames.__qualname__ = 'Vantorq.vector'

x = [s1, f1, big, i1, inner, (s1, f1), __R__.tlist_int([i1]), __R__.vec_float([f1], [s1]),
     __R__.Vantorq_Error(s1, s1, s1)]
y = [s1, 'a', 1]
arr2, arr3 = np.arange(6.0).reshape(2, 3), np.arange(8).reshape(2, 2, 2)
df = pd.DataFrame({'a': [1, 2], 's': [s1, None]})
csr = sp.csr_matrix(arr2)
tree = Tree('S', [Tree('NP', [s1])])
cm = cvxopt.matrix([f1, f1])
bad_np = np.array([1j])
pm, nm, pa, bn = PayloadMatrix([1], 1, 1), NoDictMatrix([1], 1, 1), PayloadArray([1], (1,)), BadNames([f1], 14, [s1])
watched = [x, y, s1, f1, big, i1, inner, payload, dims, arr2, arr3, df, csr, tree, cm, bad_np,
           pm, nm, pa, bn]
_saved_helper = __R__.cvxopt_matrix_to_dict
")

# For test-py-to-r-sequences.R.
define_py_fixture("py_to_r_sequences", needs = "numpy", "
import numpy as np
TL = type(__R__.tlist_int([]))
TT = type(__R__.ttuple_int([]))
VEC = type(__R__.vec_int([], None))

class BadTList(TL):
    def _r_type(self):
        raise ValueError('no type')
BadTList.__name__ = BadTList.__qualname__ = 'Vantorq.tlist'

class TextTList(TL):
    def _r_type(self):
        return '13'

class BadNames(VEC):
    def _has_names(self):
        raise ValueError('no names today')
BadNames.__name__ = BadNames.__qualname__ = 'Vantorq.vector'

class LostNames(VEC):
    def _has_names(self):
        return True
    def __getattribute__(self, name):
        if name == 'names':
            raise AttributeError('names are gone')
        return object.__getattribute__(self, name)
LostNames.__name__ = LostNames.__qualname__ = 'Vantorq.vector'

class Truthless(object):
    def __bool__(self):
        raise RuntimeError('no truth')
")

# For test-py-to-r-shapes.R.
define_py_fixture("py_to_r_shapes", needs = c("numpy", "pandas", "scipy", "cvxopt", "nltk"), "
import numpy as np, pandas as pd, scipy.sparse as sp, cvxopt, nltk
from nltk import Tree
M = type(__R__.matrix_int([1], (1, 1)))
A = type(__R__.new_array([1], (1,), None, 13))

class BrokenMatrix(M):
    def to_r(self):
        raise ValueError('matrix broke')
BrokenMatrix.__name__ = BrokenMatrix.__qualname__ = 'Vantorq.matrix'

class BrokenArray(A):
    def to_r(self):
        raise ValueError('array broke')
BrokenArray.__name__ = BrokenArray.__qualname__ = 'Vantorq.array'

class ListMatrix(M):
    def to_r(self):
        return [1, 2]
ListMatrix.__name__ = ListMatrix.__qualname__ = 'Vantorq.matrix'

class DataFrame(object): pass      # taken for pandas' by its name

def patch(name, value):
    saved = getattr(__R__, name)
    setattr(__R__, name, value)
    return saved
")
