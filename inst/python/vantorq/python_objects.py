# Helpers that let R treat held Python objects as R values: walking
# iterables, running context managers, the shape that dim() reports, R's
# operators, and has/del by the rule of $.  The R code reaches them through
# vantorq.r_interface.
import builtins as _builtins
import collections.abc as _abc
import operator as _operator
import sys as _sys

from .r_errors import RError


class Exhausted(object):
    """What step() returns when an iterator has no more elements.  R tells
    it from every element by its type name, which no other type has."""

    __slots__ = ()

    def __repr__(self):
        return "<iterator exhausted>"


Exhausted.__name__ = Exhausted.__qualname__ = "Vantorq.exhausted"
EXHAUSTED = Exhausted()


def step(it):
    """The next element of the iterator it, or EXHAUSTED."""
    return next(it, EXHAUSTED)


def iterate(x):
    """An iterator over x (iter(x)); a TypeError for objects that are not
    iterable."""
    return iter(x)


# --- context managers -----------------------------------------------------------

def cm_exit(cm):
    """The bound __exit__ of the context manager cm, looked up on its type as
    the with statement does; both __enter__ and __exit__ must be there."""
    kind = type(cm)
    if not hasattr(kind, "__enter__") or not hasattr(kind, "__exit__"):
        raise TypeError("'%s' object does not support the context manager protocol"
                        % kind.__name__)
    return kind.__exit__.__get__(cm, kind)


def cm_enter(cm):
    """What cm.__enter__() returns."""
    return type(cm).__enter__(cm)


def _exception_class(name):
    # A class named as the R condition of a Python error names it: builtins
    # and classes of __main__ without a module, others with theirs.
    module, _, cls = name.rpartition(".")
    if not module:
        found = getattr(_builtins, cls, None)
        if found is None:
            found = getattr(_sys.modules.get("__main__"), cls, None)
    else:
        found = getattr(_sys.modules.get(module), cls, None)
    if isinstance(found, type) and issubclass(found, BaseException):
        return found
    return None


def _rebuilt(cls, text):
    # An exception of class cls whose str() is text: the message of the
    # original.  A KeyError shows its key's repr, so its key is read back.
    args = [(text,)] if text else [()]
    if issubclass(cls, KeyError) and text:
        import ast
        try:
            args.insert(0, (ast.literal_eval(text),))
        except (ValueError, SyntaxError):
            pass
    for a in args:
        try:
            exc = cls(*a)
            if str(exc) == text:
                return exc
        except Exception:
            pass
    return None


def cm_exit_failed(exit, message, python_type, python_value):
    """Calls exit with the details of an error of the with block: the Python
    exception again when the error came from Python (python_type names its
    class), else RError(message); KeyboardInterrupt for an interrupt
    (python_type "KeyboardInterrupt").  Returns whether exit suppressed it."""
    exc = None
    if python_type:
        cls = _exception_class(python_type)
        if cls is not None:
            exc = _rebuilt(cls, python_value)
    if exc is None:
        exc = RError(message)
    return bool(exit(type(exc), exc, exc.__traceback__))


def cm_exit_ok(exit):
    """Calls exit after a with block that ended without an error."""
    exit(None, None, None)
    return None


# --- shapes ---------------------------------------------------------------

# Types whose R form never has dimensions: dim() answers without converting
# (a long list would be converted only to find that out).  Exact types:
# subclasses, such as the package's own shapes, may convert to matrices.
_NO_DIM = frozenset([list, tuple, dict, set, frozenset, str, bytes, bytearray, int, float,
                     complex, bool, type(None), range, type(_sys), type(len), type(lambda: 0),
                     type({}.keys()), type({}.values()), type({}.items())])


def r_dim(x):
    """The dimensions that x's R form has: the shape of a numpy array of
    two or more dimensions or of a pandas data frame, -1 when that form has
    none (one-dimensional arrays, pandas series), None when only converting
    tells."""
    if type(x) in _NO_DIM:
        return -1
    numpy = _sys.modules.get("numpy")
    if numpy is not None and isinstance(x, numpy.ndarray):
        if x.dtype.names:
            return None  # a structured array is a data frame in R
        return [int(d) for d in x.shape] if x.ndim >= 2 else -1
    pandas = _sys.modules.get("pandas")
    if pandas is not None:
        if isinstance(x, pandas.DataFrame):
            return [int(d) for d in x.shape]
        if isinstance(x, pandas.Series):
            return -1
    return None


# --- R's operators, has and del -----------------------------------------------

# R's Ops group as Python's operators: ^ is **, %% is %, %/% is //, & and |
# are Python's & and |.
_BINARY = {"+": _operator.add, "-": _operator.sub, "*": _operator.mul,
           "/": _operator.truediv, "^": _operator.pow, "%%": _operator.mod,
           "%/%": _operator.floordiv, "==": _operator.eq, "!=": _operator.ne,
           "<": _operator.lt, "<=": _operator.le, ">": _operator.gt,
           ">=": _operator.ge, "&": _operator.and_, "|": _operator.or_}
_UNARY = {"+": _operator.pos, "-": _operator.neg}


def _array_like(x):
    """Whether x is a numpy or pandas object (whose truth is element-wise)."""
    module = type(x).__module__ or ""
    return module.split(".")[0] in ("numpy", "pandas")


def r_binary(op, a, b):
    """a <op> b for the R operator op."""
    return _BINARY[op](a, b)


def r_unary(op, a):
    """<op> a for the R operator op: unary + and -, and ! (numpy's
    logical_not for numpy and pandas objects, `not` otherwise)."""
    if op == "!":
        if _array_like(a):
            return _sys.modules["numpy"].logical_not(a)
        return not a
    return _UNARY[op](a)


def r_truth(x):
    """bool(x)."""
    return bool(x)


def _is_mapping(x):
    return isinstance(x, _abc.Mapping)


def r_has(x, name, is_key):
    """Whether x has `name` as $ reads it: on a mapping the item when the key
    exists, else the attribute; with is_key, whether the item exists."""
    if not is_key:
        if _is_mapping(x):
            try:
                if name in x:
                    return True
            except TypeError:
                pass
        return hasattr(x, name)
    if _is_mapping(x):
        try:
            return name in x
        except TypeError:
            return False
    try:
        x[name]
    except (KeyError, IndexError, TypeError):
        return False
    return True


def r_del(x, name, is_key):
    """Deletes `name` from x as $ reads it: the item of a mapping that has
    the key, else the attribute; with is_key, the item."""
    if is_key or (_is_mapping(x) and _contains(x, name)):
        del x[name]
    else:
        delattr(x, name)


def _contains(x, key):
    try:
        return key in x
    except TypeError:
        return False
