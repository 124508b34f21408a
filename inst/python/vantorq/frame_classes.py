"""The columns of a helper data frame the R interface made from an R data
frame, in their R classes again when the frame comes back to R: the R
interface records the classes the frame cannot hold (factors, Date,
POSIXct, list columns), and the types of the plain columns of a one-row
frame (whose cells the frame holds as lone scalars), in the frame's
`r_columns`.
"""

import datetime as _dt

from .codes import LOGICAL, LONG, NUMERIC, UNICODE
from .dates import days_from_date, seconds_from_datetime
from .inference import as_list
from .r_values import _text
from .records import Classed, r_list
from .shapes import TList


def data_frame_to_r_with_classes(frame):
    """frame.to_r(), with the columns frame.r_columns names in their R
    classes again (the R interface's form of a frame it made)."""
    parts = frame.to_r()
    kept = getattr(frame, "r_columns", None)
    if isinstance(kept, dict) and kept:
        parts["data"] = with_r_classes(parts["data"], kept)
    return parts


def with_r_classes(data, kept):
    """The columns `data` (key -> column, as DataFrame.to_r() gives them)
    with those `kept` describes in their R classes again.  `kept` maps a
    column key to what the R interface recorded of the R column: "class"
    (its class vector; None for a list column), "levels" (a factor's) and
    "tzone" (a POSIXct's, None when it had none); or "type" (R's type
    name of a plain column of one row, whose NA cell is None).  A column
    whose values no longer fit its class (Python changed them) stays as it
    is."""
    out = dict(data)
    for key, entry in kept.items():
        if key in out and isinstance(entry, dict):
            value = _in_r_class(out[key], entry)
            if value is not None:
                out[key] = value
    return out


# R's type name -> element code of the NA a one-row column's None stands for.
_NA_CODES = {"logical": LOGICAL, "integer": LONG, "double": NUMERIC, "character": UNICODE}


def _in_r_class(column, entry):
    # A frame of one row may hold each value by itself.
    items = column if isinstance(column, list) else [column]
    if "type" in entry:  # a plain column of one row: its NA cell is None
        code = _NA_CODES.get(entry["type"])
        lone_na = len(items) == 1 and items[0] is None
        return TList([None], code) if lone_na and code is not None else None
    cls = entry.get("class")
    if cls is None:  # a list column (a tlist when its values share a type)
        return r_list(column) if isinstance(column, list) else None
    cls = [str(c) for c in as_list(cls)]
    attributes = {"class": _text(cls)}
    if "factor" in cls:
        levels = list(as_list(entry.get("levels")))
        codes = {label: k + 1 for k, label in enumerate(levels) if isinstance(label, str)}
        if not all(x is None or (isinstance(x, str) and x in codes) for x in items):
            return None
        attributes = {"levels": TList(levels, UNICODE), "class": attributes["class"]}
        return Classed(TList([None if x is None else codes[x] for x in items], LONG), attributes)
    if "Date" in cls:
        if not all(x is None or type(x) is _dt.date for x in items):
            return None
        return Classed(TList([None if x is None else days_from_date(x) for x in items], NUMERIC),
                       attributes)
    if "POSIXct" in cls:
        if not all(x is None or isinstance(x, _dt.datetime) for x in items):
            return None
        tzone = entry.get("tzone")
        if tzone is not None:
            attributes["tzone"] = _text(as_list(tzone))
        return Classed(TList([None if x is None else seconds_from_datetime(x)[0] for x in items],
                             NUMERIC), attributes)
    return None
