"""The shape classes: R values as the C library and Python code see them.

The C library recognises these classes by their type's tp_name, which is
the class's __name__, so each class is named with its whole dotted type name
("Vantorq.vector", ...).  The same text is its __qualname__, and the class
`Vantorq` below holds every shape class under the last part of that name, so
pickle and copy find a shape class from its module and qualified name:
values sent from R can be pickled, deep-copied and sent to other processes.

Work that needs an optional library is done by the converter module for
that library, which the methods reach through the table in `conversions`.
The vector-like classes are here; the dict-based ones (triplet matrices,
data frames, trees, errors, classed values) are in `records`, which
registers them under `Vantorq` too: importing the package imports both.
"""

from . import conversions
from .codes import LIST, NONE, INT, UNICODE, STRING, label


class Vantorq(object):
    """Holds the shape classes by the last part of their type names."""


def _named(name):
    def register(cls):
        cls.__name__ = name
        cls.__qualname__ = name
        # Every shape class pickles as a name of this module, wherever it
        # is defined.
        cls.__module__ = __name__
        setattr(Vantorq, name.split(".", 1)[1], cls)
        return cls
    return register


def _r_type(self):
    return STRING if self.code == UNICODE else self.code


def __array__(self, dtype=None, copy=None):
    return conversions.convert("numpy", self, dtype, copy)


def _slot_state(self):
    return {name: getattr(self, name) for name in type(self).__slots__
            if hasattr(self, name)}


def _set_slot_state(self, state):
    for name, value in state.items():
        setattr(self, name, value)


def _data(self):
    """The elements of a matrix or array for R: a plain list for a list
    matrix, else a tlist of its code, which the C side converts by the
    types its elements have now (Python may have changed them)."""
    return list(self) if self.code == LIST else TList(self, self.code)


def _reduce_list(self):
    # Built empty, then the items and the attributes: the same class with
    # the same elements, whatever the elements are by now.
    return (type(self), (), _slot_state(self), iter(self))


def _reduce_dict(self):
    return (type(self), (), _slot_state(self), None, iter(self.items()))


@_named("Vantorq.tlist")
class TList(list):
    """A list whose items share one element type (plain scalars or None),
    so the C side can turn it into an atomic R vector."""
    __slots__ = ("code",)

    def __init__(self, values=(), code=NONE):
        list.__init__(self, values)
        self.code = code

    _r_type = _r_type
    __array__ = __array__
    __reduce__ = _reduce_list
    __setstate__ = _set_slot_state

    def __repr__(self):
        return "Vantorq.tlist<%s>(%s)" % (label(self.code),
                                         list.__repr__(self))


@_named("Vantorq.ttuple")
class TTuple(tuple):
    """Tuple counterpart of Vantorq.tlist."""

    def __new__(cls, values=(), code=NONE):
        self = tuple.__new__(cls, values)
        self.code = code
        return self

    _r_type = _r_type
    __array__ = __array__

    def __reduce__(self):
        return (type(self), (tuple(self), self.code))

    def __repr__(self):
        return "Vantorq.ttuple<%s>(%s)" % (label(self.code),
                                          tuple.__repr__(self))


@_named("Vantorq.vector")
class Vector(list):
    """An R atomic vector: typed values plus optional names."""
    __slots__ = ("names", "code")

    def __init__(self, values=(), code=NONE, names=None):
        list.__init__(self, values)
        self.code = code
        self.names = names

    _r_type = _r_type
    __array__ = __array__
    __reduce__ = _reduce_list
    __setstate__ = _set_slot_state

    def _has_names(self):
        return self.names is not None and len(self.names) > 0

    def __repr__(self):
        text = "Vantorq.vector<%s>(%s" % (label(self.code),
                                         list.__repr__(self))
        if self._has_names():
            text += ", names=%r" % (list(self.names),)
        return text + ")"


@_named("Vantorq.matrix")
class Matrix(list):
    """An R matrix: the values in column-major order plus its shape."""
    __slots__ = ("nrow", "ncol", "dimnames", "dimnames_names", "code")

    def __init__(self, values=(), nrow=0, ncol=0, dimnames=None,
                 dimnames_names=None, code=NONE):
        list.__init__(self, values)
        if len(self) != nrow * ncol:
            raise ValueError("a %d x %d matrix needs %d values, got %d"
                             % (nrow, ncol, nrow * ncol, len(self)))
        self.nrow = nrow
        self.ncol = ncol
        self.dimnames = dimnames
        self.dimnames_names = dimnames_names
        self.code = code

    __reduce__ = _reduce_list
    __setstate__ = _set_slot_state

    __array__ = __array__

    def to_r(self):
        # Converted without simplification on the R side, so the data
        # must be a tlist (atomic vector) unless this is a list matrix.  A
        # length that no longer fits the dims is left for the R side to
        # report.
        return {"data": _data(self), "nrow": self.nrow, "ncol": self.ncol,
                "dimnames": None if self.dimnames is None
                else list(self.dimnames)}

    def to_list_of_list(self):
        nrow = self.nrow
        if nrow == 0:
            return []
        # Row r of a column-major matrix is every nrow-th value from r.
        return [self[r::nrow] for r in range(nrow)]

    def __repr__(self):
        return "Vantorq.matrix<%s>(%d x %d, %s, dimnames=%r)" % (
            label(self.code), self.nrow, self.ncol, list.__repr__(self),
            self.dimnames)


@_named("Vantorq.array")
class Array(list):
    """An R array of any rank: values in row-major (C) order and dims."""
    __slots__ = ("dim", "dimnames", "code")

    def __init__(self, values=(), dim=(0,), dimnames=None, code=NONE):
        list.__init__(self, values)
        size = 1
        for extent in dim:
            size *= extent
        if len(self) != size:
            raise ValueError("an array of dim %r needs %d values, got %d"
                             % (dim, size, len(self)))
        self.dim = dim
        self.dimnames = dimnames
        self.code = code

    __reduce__ = _reduce_list
    __setstate__ = _set_slot_state

    __array__ = __array__

    to_numpy = __array__

    def to_r(self):
        return {"values": _data(self), "dim": TList(self.dim, INT)}

    def __repr__(self):
        return "Vantorq.array<%s>(dim=%r, %s)" % (
            label(self.code), self.dim, list.__repr__(self))
