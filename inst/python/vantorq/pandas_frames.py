"""pandas DataFrames from R data frames, and back; pandas columns
(categoricals, date-times) from R's factor, Date and POSIXct columns.

numpy and pandas are imported inside each function that needs them;
frame_to_pandas and pandas_frame_from_columns give None without pandas.
"""

import sys

from . import conversions, dates, r_values
from .builders import frame_column, is_column_array, unique_keys
from .codes import (COMPLEX, LIST, LOGICAL, INT, LONG, NONE, NUMERIC, STRING,
                    UNICODE)
from .inference import as_list, kind_of, str_list
from .numpy_arrays import numpy_vector_to_tlist, object_values
from .records import Classed, DataFrame, r_list
from .shapes import TList


def pandas_column(np, pd, column):
    """The numpy or pandas array for one column of a Vantorq.data_frame:
    nullable pandas dtypes where logicals or integers hold NA."""
    if is_column_array(column):
        return column
    if isinstance(column, Classed):
        # A column made from pandas' or numpy's own (dates, categoricals):
        # its array; otherwise its values.
        if column.origin is not None:
            # (An object column's values, made only when they are asked for.)
            origin = column.origin
            return origin.to_numpy() if isinstance(origin, pd.Series) else origin
        column = column["data"]
    code = getattr(column, "code", LIST)
    if code == LOGICAL:
        if None in column:
            return pd.array(column, dtype="boolean")
        return np.array(column, dtype=bool)
    if code in (INT, LONG):
        # R's integers are 32 bits wide: int32, Int32 with NA (wider
        # values, from a frame made in Python, int64).
        missing = None in column
        if missing:
            values = pd.array(column, dtype="Int64")
            present = values[~values.isna()]
        else:
            values = present = np.array(column, dtype=np.int64)
        if len(present) and max(-int(present.min()), int(present.max())) > _INT32_MAX:
            return values
        return values.astype("Int32" if missing else np.int32)
    if code == NUMERIC:
        return np.array(column, dtype=np.float64)
    if code == COMPLEX:
        nan = complex(float("nan"), float("nan"))
        return np.array([nan if z is None else z for z in column], dtype=np.complex128)
    if code in (STRING, UNICODE, NONE):
        return np.array(column, dtype=object)
    return np.fromiter(column, dtype=object, count=len(column))


_INT32_MAX = 2 ** 31 - 1

# The entry of DataFrame.attrs that names the columns of a frame made from
# R whose R class pandas has no dtype for: column name -> "Date" (a naive
# datetime64 column that was an R Date), "list" (an object column that was
# an R list column) or "character" (an object column of None only that was
# a character column of NA).  Read back in r_kinds_of().
R_COLUMNS = "vantorq.r_columns"


def r_kind(column, kept=None):
    """ "Date" or "list" for a column of a data frame made from R that
    pandas keeps without its R class (a Date made by datetime64_from_days;
    a list column: a plain list, an R list by r_list(), or one the frame's
    r_columns names, `kept`); None for any other."""
    if isinstance(column, Classed):
        if column.get("list") is True:
            return "list"
        if column["attributes"].get("class") == "Date":
            return "Date"
        return None
    if type(column) is list or (isinstance(kept, dict) and "class" in kept
                                and kept["class"] is None):
        return "list"
    if (isinstance(column, TList) and column.code in (STRING, UNICODE)
            and column and all(x is None for x in column)):
        return "character"
    return None


def mark_r_columns(result, kinds):
    """Records the kinds (column name -> kind or None) in result.attrs."""
    kinds = {name: kind for name, kind in kinds if kind is not None}
    if kinds:
        result.attrs[R_COLUMNS] = kinds
    return result


def frame_to_pandas(frame):
    """The DataFrame for a Vantorq.data_frame; None without pandas."""
    try:
        import pandas as pd
        import numpy as np
    except ImportError:
        return None
    kept = getattr(frame, "r_columns", None) or {}
    kinds = [r_kind(column, kept.get(key)) for key, column in frame.items()]
    # A list column is an object column whatever its values are.
    data = {key: (np.fromiter(column, dtype=object, count=len(column))
                  if kind == "list" and isinstance(column, list)
                  else pandas_column(np, pd, column))
            for (key, column), kind in zip(frame.items(), kinds)}
    nrow = frame.dim[0]
    if frame.rownames is None:
        index = pd.RangeIndex(nrow)
    else:
        index = pd.Index(list(frame.rownames))
    result = pd.DataFrame(data, index=index, columns=list(frame.keys()))
    result.columns = list(frame.colnames)
    return mark_r_columns(result, zip(frame.colnames, kinds))


def _empty_code(pd, series):
    """The element code of an empty column of an atomic dtype, which has no
    values to tell it: character for object and string columns, integer
    for integers R's integer holds (int32 and narrower), double for wider
    integers and floats, logical for bool; None for the other dtypes
    (times, categoricals, complex), whose converters keep their class."""
    dtype = series.dtype
    if isinstance(dtype, (pd.CategoricalDtype, pd.DatetimeTZDtype)):
        return None
    kind = getattr(dtype, "kind", "O")
    if kind in "OSU":
        return STRING
    if kind == "b":
        return LOGICAL
    if kind in "iu":
        size = getattr(dtype, "itemsize", 8)
        return LONG if size < 4 or (kind == "i" and size == 4) else NUMERIC
    if kind == "f":
        return NUMERIC
    return None


def r_kinds_of(df, colnames):
    """The R_COLUMNS kinds of a frame made from R, for those of its column
    names (colnames) that name one column only: name -> kind."""
    kinds = getattr(df, "attrs", None)
    kinds = kinds.get(R_COLUMNS) if isinstance(kinds, dict) else None
    if not isinstance(kinds, dict) or not kinds:
        return {}
    seen = {}
    for name in colnames:
        seen[name] = seen.get(name, 0) + 1
    return {name: kind for name, kind in kinds.items() if seen.get(name) == 1}


def _r_kind_form(np, pd, series, kind):
    """The R form of a column the frame's R_COLUMNS names: a Date for a
    naive datetime64 column of whole days, a list column for an object
    column, a character vector for an object column of texts and missing
    values; None when the column no longer fits (Python changed it), so
    that it converts as any other."""
    dtype = series.dtype
    if kind == "Date":
        if not (isinstance(dtype, np.dtype) and dtype.kind == "M"):
            return None
        times = series.to_numpy()
        days = times.astype("datetime64[D]")
        if not ((days == times) | np.isnat(times)).all():
            return None  # times of day: a POSIXct, as any datetime64
        return dates.date_vector(np, days)
    if not (isinstance(dtype, np.dtype) and dtype.kind == "O"):
        return None
    if kind == "list":
        return r_list(series.to_numpy(dtype=object).tolist())
    if kind == "character":
        values = series.to_numpy(dtype=object)
        values[pd.isna(values)] = None
        items = values.tolist()
        if set(map(type, items)) <= _TEXTS_AND_NONE:
            return TList(items, STRING)
    return None


def series_to_tlist(np, pd, series, kind=None):
    """The R form of one column (see _series_r_form; for a column of an R
    class pandas has no dtype for, `kind`, see _r_kind_form); a classed
    value remembers the column's array."""
    value = _r_kind_form(np, pd, series, kind) if kind else None
    if value is None:
        if len(series) == 0:
            code = _empty_code(pd, series)
            if code is not None:
                return TList([], code)
        value = _series_r_form(np, pd, series)
    if isinstance(value, Classed):
        value.origin = series.array if series.dtype.kind != "O" else series
    return value


_TEXTS = {str}
_TEXTS_AND_NONE = {str, type(None)}


def _series_r_form(np, pd, series):
    """The R form of one column: a tlist for the atomic types (NA for
    pandas' missing markers), POSIXct for datetime64 (time zone kept),
    difftime for timedelta64, factor for categoricals (ordered kept), Date
    for datetime.date values, a list column for other objects."""
    dtype = series.dtype
    kind = getattr(dtype, "kind", "O")
    if isinstance(dtype, pd.CategoricalDtype):
        cat = series.cat
        return r_values.factor(cat.codes.to_numpy(),
                               list(cat.categories), bool(cat.ordered))
    if isinstance(dtype, pd.DatetimeTZDtype):
        utc = series.dt.tz_convert("UTC").dt.tz_localize(None)
        return dates.posixct(np, utc.to_numpy(dtype="datetime64[ns]"),
                             dates.r_zone(dates.zone_name(dtype.tz)))
    if isinstance(dtype, np.dtype) and kind in "biufcMm":
        # NaN in a float column stays NaN, NaT in a time column is NA.
        return numpy_vector_to_tlist(series.to_numpy())
    if kind in "biuf":
        return _nullable(np, series, kind)
    # object, string and other extension dtypes
    values = series.to_numpy(dtype=object)
    # Texts only (str itself), or texts and missing values: a tlist of them
    # at once, the types read without a Python loop.
    items = values.tolist()
    if set(map(type, items)) == _TEXTS:
        return TList(items, STRING)
    values[pd.isna(values)] = None
    items = values.tolist()
    if set(map(type, items)) in (_TEXTS, _TEXTS_AND_NONE):
        return TList(items, STRING)
    converted = object_values(items)
    if type(converted) is list and all(kind_of(type(x)) in "bifsyn"
                                       for x in items):
        # Scalars of several types: their texts, as R's c() would make.
        return TList(str_list(items), STRING)
    return converted


def _nullable(np, series, kind):
    """A column of a pandas nullable dtype: pd.NA becomes None; integers
    beyond R's range become doubles."""
    code = {"b": LOGICAL, "i": LONG, "u": LONG, "f": NUMERIC}[kind]
    target = {"b": bool, "f": np.float64}.get(kind, np.int64)
    missing = series.isna().to_numpy()
    if not missing.any():
        return numpy_vector_to_tlist(series.to_numpy(dtype=target))
    fill = {"b": False, "f": 0.0}.get(kind, 0)
    filled = series.to_numpy(dtype=target, na_value=fill)
    wide = None
    if kind in "iu":
        wide = r_values.wide_integers(np, filled[~missing])
        if wide is not None:
            filled = filled.astype(np.float64)
            code = NUMERIC
    values = np.array(filled.tolist(), dtype=object)
    values[missing] = None
    items = TList(values.tolist(), code)
    if isinstance(wide, dict):  # a Vantorq.classed value carrying a warning
        return Classed(items, warning=wide["warning"])
    return items


def _rownames(pd, index):
    if (type(index) is pd.RangeIndex and index.start == 0
            and index.step == 1):
        return None
    try:
        rownames = index.astype(str).tolist()
    except (TypeError, ValueError):
        rownames = list(map(str, index))
    return r_values.rownames_unique(rownames)


def pandas_data_frame_to_list(df):
    import numpy as np
    import pandas as pd
    colnames = str_list(list(df.columns))
    kinds = r_kinds_of(df, colnames)
    data = {}
    for position, key in enumerate(unique_keys(colnames)):
        data[key] = series_to_tlist(np, pd, df.iloc[:, position],
                                    kinds.get(colnames[position]))
    return {"data": data, "rownames": _rownames(pd, df.index),
            "colnames": TList(colnames, UNICODE)}


def _numpy_backed(array):
    return type(array).__name__ in ("PandasArray", "NumpyExtensionArray")


def pandas_data_frame_to_arrays(df):
    """pandas_data_frame_to_list, except that columns of a numeric numpy
    dtype and object columns holding only str come as the numpy arrays
    themselves: the C library converts those in one pass, with the same
    result as the typed lists."""
    import numpy as np
    import pandas as pd
    infer_dtype = pd.api.types.infer_dtype
    colnames = str_list(list(df.columns))
    kinds = r_kinds_of(df, colnames)
    data = {}
    for position, key in enumerate(unique_keys(colnames)):
        series = df.iloc[:, position]
        dtype = series.dtype
        kind = getattr(dtype, "kind", "O")
        r_kind = kinds.get(colnames[position])
        if r_kind:
            data[key] = series_to_tlist(np, pd, series, r_kind)
        elif not len(series):
            # The empty column's R type comes from its dtype.
            data[key] = series_to_tlist(np, pd, series)
        elif isinstance(dtype, np.dtype) and kind in "biuf":
            data[key] = series.to_numpy()
        # An object column goes as pandas' wrapper of its numpy array,
        # which the C library reads in one pass when it holds str objects
        # and None only, and hands back to pandas_vector_to_r otherwise
        # (the values are not looked at twice).
        elif isinstance(dtype, np.dtype) and kind == "O" and _numpy_backed(series.array):
            data[key] = series.array
        # (A Categorical's values are not made only to be looked at.)
        elif (kind == "O" and not isinstance(dtype, pd.CategoricalDtype)
              and infer_dtype(series, skipna=False) == "string"):
            data[key] = series.to_numpy(dtype=object)
        else:
            data[key] = series_to_tlist(np, pd, series)
    return {"data": data, "rownames": _rownames(pd, df.index),
            "colnames": TList(colnames, UNICODE)}


def pandas_frame_from_columns(columns, rownames, colnames, nrow, copy=True):
    """The DataFrame frame_to_pandas makes, from columns in order (numpy
    arrays used as they are, anything else built as a data frame column),
    row names (None for automatic ones) and unique column names; None
    without pandas.  With copy false the frame keeps the arrays given
    instead of copying them into blocks of its own."""
    try:
        import pandas as pd
        import numpy as np
    except ImportError:
        return None
    data = {}
    kinds = []
    for name, column in zip(colnames, columns):
        if not isinstance(column, np.ndarray):
            column = frame_column(column)
            kinds.append((name, r_kind(column)))
            column = pandas_column(np, pd, column)
        data[name] = column
    if rownames is None:
        index = pd.RangeIndex(nrow)
    else:
        index = pd.Index(list(rownames))
    frame = pd.DataFrame(data, index=index, columns=list(colnames),
                         copy=copy)
    frame.columns = list(colnames)
    return mark_r_columns(frame, kinds)


def pandas_frame_of_own_arrays(columns, rownames, colnames, nrow):
    """pandas_frame_from_columns for writable numpy arrays made for this
    frame alone: pandas keeps them (no second copy)."""
    return pandas_frame_from_columns(columns, rownames, colnames, nrow,
                                     copy=False)


def pandas_nullable_column(values, logical):
    """pandas' Int32 array (logical true: boolean array) of R's integers
    or logicals as a new int32 numpy array, which it keeps; R's NA (the
    int32 minimum) is missing."""
    import numpy as np
    import pandas as pd
    missing = values == np.int32(-2 ** 31)
    if logical:
        return pd.arrays.BooleanArray(values != 0, missing)
    values[missing] = 0
    return pd.arrays.IntegerArray(values, missing)


def frame_from_pandas(df):
    """The Vantorq.data_frame holding a pandas DataFrame's columns."""
    parts = pandas_data_frame_to_list(df)
    frame = DataFrame()
    frame.update(parts["data"])
    rownames = parts["rownames"]
    if isinstance(rownames, Classed):  # made unique: the unique names
        rownames = rownames["data"]
    frame.rownames = None if rownames is None else list(rownames)
    frame.colnames = list(parts["colnames"])
    frame.dim = (int(df.shape[0]), int(df.shape[1]))
    return frame


def pandas_vector_to_r(obj):
    """The R form of a one-dimensional pandas object (Series, Index,
    Categorical, DatetimeArray and the other extension arrays) as one of
    its columns would convert, named by a Series's index unless that is
    0, 1, ...; None for any other object (it stays a Python object)."""
    pd = sys.modules.get("pandas")
    if pd is None or not isinstance(obj, (pd.Series, pd.Index, pd.api.extensions.ExtensionArray)):
        return None
    import numpy as np
    series = obj if isinstance(obj, pd.Series) else pd.Series(obj, copy=False)
    # A column of a frame made from R keeps the frame's attrs.
    kind = r_kinds_of(series, [series.name]).get(series.name) if isinstance(series.name, str) else None
    value = series_to_tlist(np, pd, series.reset_index(drop=True), kind)
    names = _rownames(pd, obj.index) if isinstance(obj, pd.Series) else None
    if names is None or not isinstance(value, (TList, Classed)):
        return value
    if isinstance(value, TList):
        return Classed(value, {"names": names})
    value["attributes"] = dict([("names", names)] + list(value["attributes"].items()))
    return value


# --- columns from R ----------------------------------------------------------

def categorical_from_codes(codes, levels, ordered):
    """A pandas Categorical from an R factor's 1-based codes (a numpy
    array, NaN for NA, or a sequence, None for NA), its levels in order,
    and whether it is ordered."""
    import numpy as np
    import pandas as pd
    levels = list(as_list(levels))
    if isinstance(codes, np.ndarray):
        codes = codes.reshape(-1)
        if codes.dtype.kind == "f":
            missing = np.isnan(codes)
            zero = np.where(missing, 0, codes).astype(np.int64) - 1
            zero[missing] = -1
        else:
            zero = codes.astype(np.int64) - 1
    else:
        zero = np.array([-1 if c is None else int(c) - 1 for c in as_list(codes)], dtype=np.int64)
    if None in levels:
        # An NA level (factor(exclude = NULL)): pandas has no missing
        # category, so its values are missing.
        na = levels.index(None)
        levels = levels[:na] + levels[na + 1:]
        zero = np.where(zero == na, -1, np.where(zero > na, zero - 1, zero))
    return pd.Categorical.from_codes(zero, categories=levels, ordered=bool(ordered))


def _float_values(np, values):
    """R's numbers sent for a date or date-time column (a numpy array or a
    sequence) as a flat float64 array."""
    if isinstance(values, np.ndarray):
        return values.reshape(-1).astype(np.float64)
    return np.asarray(as_list(values), dtype=np.float64)


def datetime64_from_days(days):
    """An R Date column for pandas from R's days since 1970-01-01 (a numpy
    array or a sequence; NA: NaT): the Date (a Vantorq.classed value) whose
    origin is its numpy datetime64[ns] array, which the frame gets; the
    frame notes that the column was a Date (R_COLUMNS)."""
    import numpy as np
    import pandas as pd
    d = _float_values(np, days)
    with np.errstate(invalid="ignore"):  # R's NA is a NaN
        ns = d * 86400e9
    return Classed(d, {"class": "Date"}, origin=pd.to_datetime(ns, unit="ns").to_numpy())


def datetime64_from_seconds(seconds, tz, local=False):
    """Date-times of a pandas column from R's seconds since the epoch (a
    numpy array or a sequence): time zone aware in the zone tz; for ""
    (R's local time) in R's local zone (dates.set_local_zone()), UTC when
    Python does not know that zone.  With `local` true tz is R's local
    zone now, which becomes the one dates.set_local_zone() keeps."""
    import numpy as np
    import pandas as pd
    if local:
        dates.set_local_zone(tz)
    s = _float_values(np, seconds)
    with np.errstate(invalid="ignore"):  # R's NA is a NaN
        ns = s * 1e9
    times = pd.to_datetime(ns, unit="ns", utc=True)
    if not tz:
        tz = dates.local_zone() or "UTC"
    try:
        return times.tz_convert(tz).array
    except Exception:
        if tz == dates.local_zone():
            return times.array  # a local zone Python does not know: UTC
        raise


conversions.register("pandas", frame_to_pandas)
