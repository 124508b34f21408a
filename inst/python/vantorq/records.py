"""The dict-based shape classes: simple triplet matrices, data frames,
trees, errors and classed values (R values with attributes).  Named and
pickled like every shape class (see `shapes`); the package imports this
module, so pickle finds them under `shapes.Vantorq` whatever was imported
first."""

from . import conversions
from .codes import UNICODE
from .inference import str_list
from .shapes import TList, _named, _reduce_dict, _set_slot_state


def _sparse_format(fmt):
    def convert(self):
        return conversions.convert("scipy.sparse", self, fmt)
    convert.__name__ = "to_" + fmt
    return convert


@_named("Vantorq.simple_triplet_matrix")
class SimpleTripletMatrix(dict):
    """A sparse matrix in triplet form: keys i, j (1-based tlists), v
    (tlist), nrow, ncol, dimnames."""
    __slots__ = ()

    __reduce__ = _reduce_dict
    __setstate__ = _set_slot_state

    def to_r(self):
        dimnames = self["dimnames"]
        return {"i": self["i"], "j": self["j"], "v": self["v"],
                "nrow": self["nrow"], "ncol": self["ncol"],
                "dimnames": None if dimnames is None else list(dimnames)}

    to_bsr = _sparse_format("bsr")
    to_coo = _sparse_format("coo")
    to_csc = _sparse_format("csc")
    to_csr = _sparse_format("csr")
    to_dia = _sparse_format("dia")
    to_dok = _sparse_format("dok")
    to_lil = _sparse_format("lil")

    def to_cvxopt_sparse_matrix(self):
        return conversions.convert("cvxopt.sparse", self)

    def __repr__(self):
        return "Vantorq.simple_triplet_matrix(%d x %d, %d entries)" % (
            self["nrow"], self["ncol"], len(self["v"]))


@_named("Vantorq.data_frame")
class DataFrame(dict):
    """An R data frame: maps a unique key per column to its values
    (tlist, or a plain list for list columns).  `colnames` holds the
    column names as R shows them, `rownames` None for automatic row
    names, `dim` (nrow, ncol).  `r_columns`, set by the R interface for a
    frame it made from an R data frame, keeps the R classes of the columns
    the frame holds without them (frame_classes); None otherwise."""
    __slots__ = ("rownames", "colnames", "dim", "r_columns")

    def __init__(self, *args, **kwargs):
        dict.__init__(self, *args, **kwargs)
        self.r_columns = None

    __reduce__ = _reduce_dict
    __setstate__ = _set_slot_state

    def to_pandas(self):
        return conversions.convert("pandas", self)

    def to_r(self):
        rownames = None
        if self.rownames is not None:
            rownames = TList(str_list(self.rownames), UNICODE)
        return {"data": dict(self), "rownames": rownames,
                "colnames": TList(str_list(self.colnames), UNICODE)}

    def __repr__(self):
        return "Vantorq.data_frame(%d x %d, colnames=%r)" % (
            self.dim[0], self.dim[1], list(self.colnames))


@_named("Vantorq.Tree")
class Tree(dict):
    """A labelled tree: exactly the keys "value" and "children"; children
    are str leaves or nested Vantorq.Tree."""
    __slots__ = ()

    __reduce__ = _reduce_dict
    __setstate__ = _set_slot_state

    def to_nltk_tree(self):
        return conversions.convert("nltk", self)

    def __repr__(self):
        return "Vantorq.Tree(%r, %r)" % (self["value"], self["children"])


@_named("Vantorq.error")
class Error(object):
    """An error raised on the Python side, to be signalled in R."""

    def __init__(self, message="", domain="", error_type=""):
        self.message = message
        self.domain = domain
        self.error_type = error_type

    def to_r(self):
        def text(x):
            return "" if x is None else str(x)
        return {"message": text(self.message), "domain": text(self.domain),
                "error_type": text(self.error_type)}

    def __str__(self):
        return "" if self.message is None else str(self.message)

    def __repr__(self):
        return "Vantorq.error(message=%r, domain=%r, error_type=%r)" % (
            self.message, self.domain, self.error_type)


@_named("Vantorq.classed")
class Classed(dict):
    """An R value with attributes, for Python values whose R form is a
    classed vector (POSIXct, Date, difftime, factor): the entries "data"
    (the values, usually a tlist), "attributes" (attribute name -> value,
    set in this order) and, optionally, "warning" (a text R shows as a
    warning once the value is made) and "list" (true: the data, a list,
    is an R list, see r_list()).  `origin` keeps the numpy or pandas
    array it was made from (None otherwise), so that a data frame made on
    the Python side gives that array back to pandas."""
    __slots__ = ("origin",)

    def __init__(self, data=None, attributes=None, warning=None, origin=None):
        dict.__init__(self, data=data, attributes=dict(attributes or {}))
        if warning is not None:
            self["warning"] = warning
        self.origin = origin

    __reduce__ = _reduce_dict
    __setstate__ = _set_slot_state

    def __repr__(self):
        return "Vantorq.classed(%r, attributes=%r)" % (
            self["data"], self["attributes"])


def r_list(items):
    """An R list of the items, each converted by itself: a classed value
    with the entry "list" true, whose list of data is never simplified to
    an atomic vector (a list column of a data frame)."""
    value = Classed(list(items))
    value["list"] = True
    return value
