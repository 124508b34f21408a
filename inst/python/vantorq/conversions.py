"""The table of conversions from shape objects into an optional library's
types (numpy arrays, pandas frames, scipy and cvxopt sparse matrices, nltk
trees).

The shape classes' methods (__array__, to_pandas, to_csr, ...) look a
conversion up here by the library's name; the converter module of that
library fills its entry in when it is imported, and importing the package
imports every converter module.  So the shape classes never import the
modules above them, and a converter module is the one place that knows its
library.
"""

_TABLE = {}


def register(library, convert):
    """Makes convert(obj, ...) the conversion of shape objects into the
    types of `library`."""
    _TABLE[library] = convert


def convert(library, obj, *args):
    """obj converted by the conversion registered for `library`."""
    try:
        found = _TABLE[library]
    except KeyError:
        raise LookupError("no conversion into %s is registered" % library) from None
    return found(obj, *args)
