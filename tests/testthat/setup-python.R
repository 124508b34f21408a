# The test process connects once to the test Python and keeps it (children
# test connecting on first use and closing).  Connecting makes
# VANTORQ_PYTHON name it, so the children use it too.
if (is.null(no_python_reason())) vq_connect(python = test_python())

define_py_fixture("numpy", needs = "numpy", "import numpy as np")
