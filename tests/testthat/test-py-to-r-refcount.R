vq_connect()
vq_run("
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

counts <- function() py_r("[sys.getrefcount(o) for o in watched]")

test_that("conversions leave reference counts as they were, on success and on error", {
  steps <- list(
    function() py_r("x", FALSE), function() py_r("x", TRUE), function() py_r__("x"),
    function() py_r__("x", FALSE), function() py_r("inner"), function() py_r__("inner"),
    function() py_r("[arr2, arr3, df, csr, tree, cm, pm, pa]"),
    function() py_r__("[arr2, arr3, df, csr, pa]"), function() py_r__("bad_np"),
    function() try(py_conv("y", "py_list_to_r_vec", 16L), silent = TRUE),
    function() try(py_conv("inner", "py_dict_to_r_vec", 16L), silent = TRUE),
    function() try(py_r("[s1, nm]"), silent = TRUE),
    function() try(py_r("[bn]"), silent = TRUE),
    function() try(py_r("[s1, np.array([[[1j]]])]"), silent = TRUE),
    function() {
      vq_run("__R__.cvxopt_matrix_to_dict = lambda m: {'data': payload, 'nrow': 1, 'ncol': 1, 'dimnames': None}")
      py_r("cm")
    },
    function() {
      vq_run("__R__.cvxopt_matrix_to_dict = lambda m: [payload, s1]")
      try(py_r("cm"), silent = TRUE)
    },
    function() {
      vq_run("__R__.cvxopt_matrix_to_dict = lambda m: payload.no_such_attribute")
      try(py_r("cm"), silent = TRUE)
    })
  on.exit(vq_run("__R__.cvxopt_matrix_to_dict = _saved_helper"))
  before <- counts()
  for (i in seq_along(steps)) {
    suppressWarnings(steps[[i]]())
    expect_identical(counts(), before, info = paste("step", i))
  }
})
