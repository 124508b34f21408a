"""Element type codes and container codes shared with the native library.

A code names the same shape on the R and the Python side; the native
library's own list is src/vocabulary/codes.h, and a test checks that the two
agree.  None inside a list of values stands for R's NA.
"""

# Element type codes.
NONE = 0
LIST = 2
LOGICAL = 10
FACTOR = 11  # only meaningful to new_array(): factor levels arrive as str
INT = 12
LONG = 13
NUMERIC = 14
COMPLEX = 15  # typed lists of complex numbers, Python to R only
STRING = 16
UNICODE = 17

# Container codes returned by get_container_type().
VECTOR = 100
TLIST = 120
TTUPLE = 130
NUMPY_VECTOR = 140
MATRIX = 200
NUMPY_MATRIX = 220
CVXOPT_MATRIX = 230
ARRAY = 300
NUMPY_ARRAY = 310
PLAIN_LIST = 400
PLAIN_TUPLE = 401
NLTK_TREE = 410
TREE = 411
SLAM = 420
CVXOPT_SPARSE = 421
SCIPY_BSR = 422
SCIPY_COO = 423
SCIPY_CSC = 424
SCIPY_CSR = 425
SCIPY_DIA = 426
SCIPY_DOK = 427
SCIPY_LIL = 428
PLAIN_DICT = 430
DATA_FRAME = 500
PANDAS_DATA_FRAME = 510
PYTHON_OBJECT = 700

# scipy.sparse format name -> container code.
SPARSE_FORMATS = {"bsr": SCIPY_BSR, "coo": SCIPY_COO, "csc": SCIPY_CSC,
                  "csr": SCIPY_CSR, "dia": SCIPY_DIA, "dok": SCIPY_DOK,
                  "lil": SCIPY_LIL}

# The element codes a typed vector may carry.
ELEMENT_CODES = (NONE, LOGICAL, INT, LONG, NUMERIC, STRING, UNICODE)

CODE_LABELS = {NONE: "none", LIST: "list", LOGICAL: "bool", INT: "int",
               LONG: "long", NUMERIC: "float", COMPLEX: "complex",
               STRING: "string",
               UNICODE: "unicode"}

# Builder name suffix -> element code (vec_int, tlist_float, ...).
SUFFIXES = (("bool", LOGICAL), ("int", INT), ("long", LONG),
            ("float", NUMERIC), ("string", STRING), ("unicode", UNICODE))


def label(code):
    """The short name of an element code, for messages and reprs."""
    return CODE_LABELS.get(code, code)


def check_code(code, allowed):
    """code as an int when it is one of `allowed`; TypeError otherwise."""
    if type(code) is not int:
        try:
            code = int(code)
        except (TypeError, ValueError):
            raise TypeError("invalid element type code %r" % (code,))
    if code not in allowed:
        raise TypeError("unsupported element type code %r" % (code,))
    return code
