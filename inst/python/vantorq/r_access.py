"""The object `r` of knitr's Python chunks: r.x reads the R variable x
(converted to Python), r.x = value assigns it (converted to R); r["x"] and
r["x"] = value do the same for names that are not Python identifiers.

The library sets _access, the module of its functions get(name) and
set(name, value), once the R side has installed them; until then, and
outside a knitted document, `r` reaches nothing."""

import builtins as _builtins

_access = None


def _functions():
    if _access is None:
        raise RuntimeError("R variables are reachable from Python only while a chunk of a "
                           "knitted document runs")
    return _access


class R(object):
    """The R session of the document being knitted."""

    __slots__ = ()

    def __getattr__(self, name):
        if name.startswith("__") and name.endswith("__"):
            raise AttributeError(name)
        found = _functions().get(name)
        if not found:
            raise AttributeError("R has no variable '%s'" % name)
        return found[0]

    def __setattr__(self, name, value):
        _functions().set(name, value)

    def __getitem__(self, name):
        if not isinstance(name, str):
            raise TypeError("R variables are named by strings")
        found = _functions().get(name)
        if not found:
            raise KeyError(name)
        return found[0]

    def __setitem__(self, name, value):
        if not isinstance(name, str):
            raise TypeError("R variables are named by strings")
        _functions().set(name, value)

    def __repr__(self):
        return "<R session: r.x reads the R variable x, r.x = value assigns it>"


R.__name__ = R.__qualname__ = "Vantorq.R"
r = R()


def _other_embedders_r(value):
    """Whether a global `r` is the R object another embedder of Python
    bound in __main__ (an instance of a class R defined there), rather than
    a value of the user's."""
    kind = type(value)
    return (kind.__name__ == "R" and getattr(kind, "__module__", None) == "__main__"
            and value is not r)


_unset = object()


class bound(object):
    """While the context is open, the name `r` is a builtin standing for R,
    unless builtins already has an `r`.  A global `r` of the user's own
    shadows it, as globals shadow builtins, and is never touched.  A global
    `r` that another embedder of Python bound is set aside meanwhile and
    put back afterwards (unless the chunk bound `r` itself)."""

    def __init__(self, scope=None):
        self._scope = scope

    def __enter__(self):
        if self._scope is None:
            import __main__
            self._scope = vars(__main__)
        self._aside = _unset
        theirs = self._scope.get("r", _unset)
        if theirs is not _unset and _other_embedders_r(theirs):
            self._aside = self._scope.pop("r")
        self._ours = not hasattr(_builtins, "r")
        if self._ours:
            _builtins.r = r
        return r

    def __exit__(self, *exc):
        if self._ours and getattr(_builtins, "r", None) is r:
            del _builtins.r
        if self._aside is not _unset and "r" not in self._scope:
            self._scope["r"] = self._aside
        self._aside = _unset
        return False
