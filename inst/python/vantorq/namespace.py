"""The helper namespace __R__: the entry points the C library calls.

build() makes a new namespace object; the start-up binds it to __R__ in
__main__ and leaves no other name there.
"""

from . import builders, classification, cvxopt_matrices, frame_classes, nltk_trees
from . import numpy_arrays, pandas_frames, sparse_matrices
from .codes import LIST, SUFFIXES
from .records import Error


class Helpers(object):
    """Entry points of the Python side of Vantorq."""

    def __repr__(self):
        return "<Vantorq.helpers: %s>" % ", ".join(sorted(vars(self)))


Helpers.__name__ = Helpers.__qualname__ = "Vantorq.helpers"

_FUNCTIONS = (
    (classification, ("to_r", "get_container_type")),
    (builders, ("new_array", "new_data_frame",
                "simple_triplet_matrix_from_dict")),
    (numpy_arrays, ("numpy_array", "matrix_to_numpy", "numpy_vector_to_tlist",
                    "numpy_array_to_tlist", "numpy_matrix_to_dict")),
    (cvxopt_matrices, ("matrix_to_cvxopt", "cvxopt_matrix_to_dict",
                       "cvxopt_sparse_matrix_to_dict")),
    (sparse_matrices, ("scipy_sparse_matrix_to_dict",
                       "scipy_sparse_from_arrays")),
    (pandas_frames, ("pandas_data_frame_to_list",
                     "pandas_data_frame_to_arrays",
                     "pandas_frame_from_columns", "pandas_frame_of_own_arrays",
                     "pandas_nullable_column", "pandas_vector_to_r")),
    (nltk_trees, ("new_tree", "nltk_tree_to_dict")),
    (frame_classes, ("data_frame_to_r_with_classes",)),
)


def _entry(name, fn):
    fn.__name__ = name
    fn.__qualname__ = name
    return fn


def build():
    """A new helper namespace with an empty object registry."""
    helpers = Helpers()
    helpers.namespace = {}
    helpers.Vantorq_Error = Error
    for module, names in _FUNCTIONS:
        for name in names:
            setattr(helpers, name, getattr(module, name))
    helpers.matrix_list = _entry("matrix_list",
                                 builders.make_matrix_builder(LIST))
    for suffix, code in SUFFIXES:
        vec, tlist, ttuple = builders.make_vector_builders(code)
        helpers.__dict__.update({
            "vec_" + suffix: _entry("vec_" + suffix, vec),
            "tlist_" + suffix: _entry("tlist_" + suffix, tlist),
            "ttuple_" + suffix: _entry("ttuple_" + suffix, ttuple),
            "matrix_" + suffix: _entry(
                "matrix_" + suffix, builders.make_matrix_builder(code)),
        })
    return helpers
