"""Container codes of Python objects, and the typecast applied before a
Python value is converted to R.

Optional libraries are looked up in sys.modules only: an object of a
library that was never imported cannot exist, so nothing is imported here.
"""

import sys

from .codes import (ARRAY, CVXOPT_MATRIX, CVXOPT_SPARSE, DATA_FRAME, MATRIX,
                    NLTK_TREE, NUMPY_ARRAY, NUMPY_MATRIX, NUMPY_VECTOR,
                    PANDAS_DATA_FRAME, PLAIN_DICT, PLAIN_LIST, PLAIN_TUPLE,
                    PYTHON_OBJECT, SLAM, SPARSE_FORMATS, TLIST, TREE, TTUPLE,
                    VECTOR)
from .builders import simple_triplet_matrix_from_dict
from .nltk_trees import is_nltk_tree_type
from .numpy_arrays import (numpy_array_to_tlist, numpy_matrix_to_dict,
                           numpy_vector_to_tlist)
from .pandas_frames import frame_from_pandas, pandas_vector_to_r
from .records import Tree
from .shapes import Matrix, TList, TTuple, Vector
from .sparse_matrices import scipy_sparse_matrix_to_dict

NoneType = type(None)
SCALAR_TYPES = frozenset((bool, int, float, str, bytes, NoneType))
PASS_THROUGH = SCALAR_TYPES | {list, tuple, dict}

LIST_TYPES = {"Vantorq.vector": VECTOR, "Vantorq.matrix": MATRIX,
              "Vantorq.array": ARRAY, "Vantorq.tlist": TLIST}
DICT_TYPES = {"Vantorq.simple_triplet_matrix": SLAM,
              "Vantorq.data_frame": DATA_FRAME, "Vantorq.Tree": TREE}
CVXOPT_TYPES = {"cvxopt.base.matrix": CVXOPT_MATRIX,
                "cvxopt.base.spmatrix": CVXOPT_SPARSE}


def _numpy_shape_code(ndim):
    if ndim <= 1:
        return NUMPY_VECTOR
    return NUMPY_MATRIX if ndim == 2 else NUMPY_ARRAY


def get_container_type(obj):
    t = type(obj)
    if t is list:
        return PLAIN_LIST
    if t is tuple:
        return PLAIN_TUPLE
    if t is dict:
        return PLAIN_DICT
    if t in SCALAR_TYPES:
        return PYTHON_OBJECT
    sparse = sys.modules.get("scipy.sparse")
    if sparse is not None and sparse.issparse(obj):
        # before the dict test: dok_matrix derives from dict
        return SPARSE_FORMATS.get(getattr(obj, "format", None), PYTHON_OBJECT)
    if isinstance(obj, list):
        code = LIST_TYPES.get(t.__name__)
        if code is not None:
            return code
        return NLTK_TREE if is_nltk_tree_type(t) else PLAIN_LIST
    if isinstance(obj, tuple):
        return TTUPLE if t.__name__ == "Vantorq.ttuple" else PLAIN_TUPLE
    if isinstance(obj, dict):
        return DICT_TYPES.get(t.__name__, PLAIN_DICT)
    np = sys.modules.get("numpy")
    if np is not None and isinstance(obj, (np.ndarray, np.generic)):
        return _numpy_shape_code(obj.ndim)
    code = CVXOPT_TYPES.get("%s.%s" % (t.__module__, t.__name__))
    if code is not None:
        return code
    if t.__name__ == "DataFrame":
        return PANDAS_DATA_FRAME
    return PYTHON_OBJECT


def to_r(obj, flag=True):
    if not flag:
        return obj
    t = type(obj)
    if t in PASS_THROUGH:
        return obj
    if t is Vector:
        if obj._has_names():
            return dict(zip(obj.names, obj))
        return list(obj)
    if t is TList:
        return list(obj)
    if t is TTuple:
        return tuple(obj)
    if t is Matrix:
        return obj.to_r()
    if t is Tree:
        return dict(obj)
    if isinstance(obj, (set, frozenset)):
        return list(obj)
    np = sys.modules.get("numpy")
    if np is not None and isinstance(obj, (np.ndarray, np.generic)):
        if obj.ndim <= 1:
            return numpy_vector_to_tlist(obj)
        if obj.ndim == 2:
            return numpy_matrix_to_dict(obj)
        return numpy_array_to_tlist(obj)
    sparse = sys.modules.get("scipy.sparse")
    if sparse is not None and sparse.issparse(obj):
        return simple_triplet_matrix_from_dict(
            scipy_sparse_matrix_to_dict(obj))
    if t.__name__ == "DataFrame":
        pd = sys.modules.get("pandas")
        if pd is not None and isinstance(obj, pd.DataFrame):
            return frame_from_pandas(obj)
    if "pandas" in sys.modules and (t.__module__ or "").startswith("pandas"):
        value = pandas_vector_to_r(obj)
        if value is not None:
            return value
    return obj
