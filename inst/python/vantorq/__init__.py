"""Python half of the Vantorq bridge.

The R package puts the folder holding this package on sys.path and binds
vantorq.namespace.build() to __R__ in __main__, the only name it adds
there.  Importing the package and its modules is cheap and imports none of
the optional libraries (numpy, pandas, scipy, cvxopt, nltk, matplotlib):
the helpers that need one import it when called.

The modules are layered: each imports only modules of the layers below its
own, at its top (tests/python/test_layers.py holds the order and checks
it).  From the bottom:

- codes (the shared codes), r_errors (RError and RJump, the exceptions of R
  errors and R jumps inside R functions called from Python), and the
  helpers that need no other module: blocks (the names a block of
  statements binds, for vq_exec()), python_files, r_access, knitr_figures,
  python_warnings (warnings shown on R's thread handed to R),
  knitr_values (which values a knitr chunk shows), probe (run as a script
  to describe a Python), console (the Python prompt of vq_repl()),
  numpy_dtypes (vq_np_array(), vq_array_reshape()), session_tools (pickle
  files, seeds, warning filters, dicts with any keys), r_classes (iterators
  and classes made of R functions);
- inference (element types of untyped values), conversions (the table the
  shape classes' methods find an optional library's conversion in),
  python_objects (iteration, context managers, dim() for held objects),
  sourcing (vq_source());
- shapes, then records: the shape classes;
- builders (shape objects from R values), then r_values (values whose R
  form is a classed vector: wide integers, factors, unique row names),
  dates (dates, date-times and time differences, both ways) and
  complex_numbers (both ways);
- one converter module per library: numpy_arrays, cvxopt_matrices,
  nltk_trees, then those built on numpy: pandas_frames, sparse_matrices.
  Each registers the conversions of shape objects into its library;
- classification (container codes and the typecast to R);
- namespace (__R__) and r_interface (helpers of the R interface);
- this package, which imports the converter modules, so that the shape
  classes find every conversion whatever module was imported first (a
  value unpickled in a fresh process, say).
"""

from .r_errors import RError, RJump  # noqa: F401
from . import cvxopt_matrices, nltk_trees, numpy_arrays  # noqa: F401
from . import pandas_frames, sparse_matrices  # noqa: F401
