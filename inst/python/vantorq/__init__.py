"""Python half of the Vantorq bridge.

The R package puts the folder holding this package on sys.path and binds
vantorq.namespace.build() to __R__ in __main__, the only name it adds
there.  Importing the package and its modules is cheap and imports none of
the optional libraries (numpy, pandas, scipy, cvxopt, nltk): the helpers
that need one import it when called.

Modules: codes (the shared codes), inference (element types of untyped
values), shapes (the shape classes), builders (shape objects from R
values), numpy_arrays, cvxopt_matrices, sparse_matrices, pandas_frames,
nltk_trees (conversions for those libraries), r_values (values whose R form
is a classed vector: dates, times, factors; complex and wide numbers), classification (container
codes and the typecast to R), namespace (__R__), r_interface (helpers of
the R interface), blocks (the names a block of statements binds, for
vq_exec()), r_errors (RError and RJump, the exceptions of R errors and R
jumps inside R functions called from Python) and probe (run as a script to
describe a Python).
"""

from .r_errors import RError, RJump  # noqa: F401
