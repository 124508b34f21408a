# The test process connects once to the test Python and keeps it (children
# test connecting on first use and closing).
if (file.exists(test_python())) vq_connect()

define_py_fixture("numpy", needs = "numpy", "import numpy as np")
