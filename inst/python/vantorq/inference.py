"""Element type inference for untyped values.

Works on plain Python values and, without importing it, on numpy scalars:
numpy is only looked up in sys.modules (an object of a library that was
never imported cannot exist).
"""

import sys

from .codes import COMPLEX, INT, LIST, LOGICAL, LONG, NUMERIC, STRING, UNICODE

NoneType = type(None)
NAN = float("nan")

_kind_cache = {}


def as_list(values):
    """Values as a sequence; a lone scalar (an R vector of length one
    arrives that way) becomes a one-element list."""
    if isinstance(values, (list, tuple)):
        return values
    if values is None or isinstance(values, (str, bytes, int, float)):
        return [values]
    if isinstance(values, dict):
        return list(values.values())
    if not hasattr(values, "__iter__"):
        return [values]  # one object of another kind (a date, a complex)
    return list(values)


def kind_of(t):
    """One letter per value type: b bool, i integer, f float, s str,
    y bytes, c complex, n missing, o anything else."""
    kind = _kind_cache.get(t)
    if kind is not None:
        return kind
    if t is NoneType:
        kind = "n"
    elif issubclass(t, bool):
        kind = "b"
    elif issubclass(t, int):
        kind = "i"
    elif issubclass(t, float):
        kind = "f"
    elif issubclass(t, str):
        kind = "s"
    elif issubclass(t, bytes):
        kind = "y"
    elif issubclass(t, complex):
        kind = "c"
    elif t.__name__ in ("NAType", "NaTType"):  # pandas' missing markers
        kind = "n"
    else:
        kind = "o"
        np = sys.modules.get("numpy")
        if np is not None:
            if issubclass(t, np.bool_):
                kind = "b"
            elif issubclass(t, np.integer):
                kind = "i"
            elif issubclass(t, np.floating):
                kind = "f"
            elif issubclass(t, np.complexfloating):
                kind = "c"
    _kind_cache[t] = kind
    return kind


def infer(items):
    """(element code, items as plain Python scalars with None for NA).

    All missing -> LOGICAL (R's NA is logical); bools -> LOGICAL;
    integers (with bools) -> LONG; numbers -> NUMERIC; numbers with a
    complex one -> COMPLEX; str/bytes -> STRING, where a float NaN counts
    as missing.  Anything else raises
    TypeError."""
    types = set(map(type, items))
    present = {kind_of(t) for t in types} - {"n"}
    if not present or present == {"b"}:
        code, plain = LOGICAL, {bool}
    elif present <= {"b", "i"}:
        code, plain = LONG, {int}
    elif present <= {"b", "i", "f"}:
        code, plain = NUMERIC, {float}
    elif present <= {"s", "y", "f"}:
        code, plain = STRING, {str, bytes}
        if "f" in present and any(x == x for x in items
                                  if kind_of(type(x)) == "f"):
            raise TypeError("cannot mix strings and numbers")
    elif present <= {"b", "i", "f", "c"}:
        code, plain = COMPLEX, {complex}
    else:
        raise TypeError("cannot store values of types %s in an R vector"
                        % ", ".join(sorted(t.__name__ for t in types)))
    if types <= plain | {NoneType}:
        return code, items if isinstance(items, list) else list(items)
    if code == LOGICAL:
        convert = bool
    elif code == LONG:
        convert = int
    elif code == NUMERIC:
        convert = float
    elif code == COMPLEX:
        convert = complex
    else:
        def convert(x):
            if isinstance(x, float):  # NaN marking a missing string
                return None
            return bytes(x) if isinstance(x, bytes) else str(x)
    return code, [None if kind_of(type(x)) == "n" else convert(x)
                  for x in items]


def code_of(values):
    """The element code values carry, else the one inferred from them."""
    code = getattr(values, "code", None)
    if isinstance(code, int):
        return code
    return infer(values)[0]


def str_list(values):
    """Values as a list of str (bytes decoded as UTF-8), None kept."""
    values = as_list(values)
    if set(map(type, values)) <= {str, NoneType}:
        return list(values)
    return [None if x is None
            else x.decode("utf-8") if isinstance(x, bytes) else str(x)
            for x in values]


def float_list(values):
    """Values as a list of float, None (NA) as NaN."""
    if None in values:
        return [NAN if x is None else float(x) for x in values]
    return list(map(float, values))


# The element types each code holds as they are; anything else means the
# values were changed in Python and their code no longer describes them.
_HOLDS = {LOGICAL: frozenset((bool, NoneType)),
          INT: frozenset((int, NoneType)),
          LONG: frozenset((int, NoneType)),
          NUMERIC: frozenset((float, int, bool, NoneType)),
          COMPLEX: frozenset((complex, float, int, bool, NoneType)),
          STRING: frozenset((str, bytes, NoneType)),
          UNICODE: frozenset((str, bytes, NoneType))}


def current(values, code):
    """(element code, items) that describe values as they are now: `code`
    and values themselves while every item is of a type that code holds,
    else the code an untyped list of the same items would get (LIST, the
    items unchanged, when they have no common R type)."""
    holds = _HOLDS.get(code)
    if holds is None or set(map(type, values)) <= holds:
        return code, values
    try:
        return infer(values)
    except TypeError:
        return LIST, values
