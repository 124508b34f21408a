# Python objects made of R functions for the R interface: iterators whose
# next() calls an R function (vq_py_iterator()) and classes whose methods
# are R functions (vq_class()).


class RIterator(object):
    """An iterator whose next() calls an R function: each call's value is the
    next element, until the function returns the end marker, after which the
    iterator stays exhausted without calling it again."""

    __slots__ = ("_step", "_done", "_end")

    def __init__(self, step, end):
        self._step = step
        self._end = end
        self._done = False

    def __iter__(self):
        return self

    def __next__(self):
        if self._done:
            raise StopIteration
        value = self._step()
        if value is self._end:
            self._done = True
            raise StopIteration
        return value

    def __repr__(self):
        return "<vantorq.RIterator%s>" % (" (exhausted)" if self._done else "")


RIterator.__module__ = "vantorq"


class IteratorEnd(object):
    """What the R side of an iterator returns for "no more elements"."""

    __slots__ = ()

    def __repr__(self):
        return "<end of iteration>"


ITERATOR_END = IteratorEnd()


def r_iterator(step):
    """An iterator calling step() (an R function) for each element."""
    return RIterator(step, ITERATOR_END)


def iterator_end():
    return ITERATOR_END


class SelfRef(object):
    """How a method made of an R function receives self: held by R as it is,
    never converted (an instance of a dict subclass would convert to a
    list)."""

    __slots__ = ("obj",)

    def __init__(self, obj):
        self.obj = obj

    def __repr__(self):
        return "<self of %s>" % type(self.obj).__name__


def _method(fn, name, qualname):
    def method(self, *args, **kwargs):
        return fn(SelfRef(self), *args, **kwargs)
    method.__name__ = name
    method.__qualname__ = qualname
    method.__module__ = "__main__"
    return method


def make_class(name, methods, attributes, bases):
    """A class named name whose methods are the R functions of the dict
    methods (each called with the instance first) and whose class
    attributes are those of the dict attributes; its module is __main__,
    where nothing is bound."""
    body = {"__module__": "__main__", "__qualname__": name}
    for key, fn in dict(methods).items():
        body[key] = _method(fn, key, "%s.%s" % (name, key))
    body.update(dict(attributes))
    bases = tuple(bases) if bases else (object,)
    return type(name, bases, body)
