"""pandas DataFrames from R data frames, and back.

numpy and pandas are imported inside each function that needs them;
frame_to_pandas and pandas_frame_from_columns give None without pandas.
"""

from .codes import LIST, LOGICAL, INT, LONG, NONE, NUMERIC, STRING, UNICODE
from .inference import infer, str_list
from .shapes import DataFrame, TList


def pandas_column(np, pd, column):
    """The numpy or pandas array for one column of a Vantorq.data_frame:
    nullable pandas dtypes where logicals or integers hold NA."""
    code = getattr(column, "code", LIST)
    if code == LOGICAL:
        if None in column:
            return pd.array(column, dtype="boolean")
        return np.array(column, dtype=bool)
    if code in (INT, LONG):
        if None in column:
            return pd.array(column, dtype="Int64")
        return np.array(column, dtype=np.int64)
    if code == NUMERIC:
        return np.array(column, dtype=np.float64)
    if code in (STRING, UNICODE, NONE):
        return np.array(column, dtype=object)
    return np.fromiter(column, dtype=object, count=len(column))


def frame_to_pandas(frame):
    """The DataFrame for a Vantorq.data_frame; None without pandas."""
    try:
        import pandas as pd
        import numpy as np
    except ImportError:
        return None
    data = {key: pandas_column(np, pd, column)
            for key, column in frame.items()}
    nrow = frame.dim[0]
    if frame.rownames is None:
        index = pd.RangeIndex(nrow)
    else:
        index = pd.Index(list(frame.rownames))
    result = pd.DataFrame(data, index=index, columns=list(frame.keys()))
    result.columns = list(frame.colnames)
    return result


def series_to_tlist(np, pd, series):
    from .numpy_arrays import numpy_vector_to_tlist
    dtype = series.dtype
    kind = getattr(dtype, "kind", "O")
    if kind == "c":
        raise TypeError("complex numbers are not supported")
    if kind in "Mm":
        missing = series.isna().to_numpy()
        text = series.astype(str).to_numpy(dtype=object)
        text[missing] = None
        return TList(text.tolist(), STRING)
    if isinstance(dtype, np.dtype) and kind in "biuf":
        # NaN in a float column stays NaN.
        return numpy_vector_to_tlist(series.to_numpy())
    if kind in "biuf":
        # pandas' nullable dtypes: pd.NA becomes None.
        code = {"b": LOGICAL, "i": LONG, "u": LONG, "f": NUMERIC}[kind]
        target = {"b": bool, "f": np.float64}.get(kind, np.int64)
        missing = series.isna().to_numpy()
        if not missing.any():
            return numpy_vector_to_tlist(series.to_numpy(dtype=target))
        fill = {"b": False, "f": 0.0}.get(kind, 0)
        values = np.array(series.to_numpy(dtype=target, na_value=fill)
                          .tolist(), dtype=object)
        values[missing] = None
        return TList(values.tolist(), code)
    # object, string, category and other extension dtypes
    values = series.to_numpy(dtype=object)
    values[pd.isna(values)] = None
    items = values.tolist()
    try:
        code, items = infer(items)
    except TypeError:
        items = str_list(items)
        code = STRING
    return TList(items, code)


def _rownames(pd, index):
    if (type(index) is pd.RangeIndex and index.start == 0
            and index.step == 1):
        return None
    try:
        rownames = index.astype(str).tolist()
    except (TypeError, ValueError):
        rownames = list(map(str, index))
    return TList(rownames, UNICODE)


def pandas_data_frame_to_list(df):
    import numpy as np
    import pandas as pd
    from .builders import unique_keys
    colnames = str_list(list(df.columns))
    data = {}
    for position, key in enumerate(unique_keys(colnames)):
        data[key] = series_to_tlist(np, pd, df.iloc[:, position])
    return {"data": data, "rownames": _rownames(pd, df.index),
            "colnames": TList(colnames, UNICODE)}


def pandas_data_frame_to_arrays(df):
    """pandas_data_frame_to_list, except that columns of a numeric numpy
    dtype and object columns holding only str come as the numpy arrays
    themselves: the C library converts those in one pass, with the same
    result as the typed lists."""
    import numpy as np
    import pandas as pd
    from .builders import unique_keys
    infer_dtype = pd.api.types.infer_dtype
    colnames = str_list(list(df.columns))
    data = {}
    for position, key in enumerate(unique_keys(colnames)):
        series = df.iloc[:, position]
        dtype = series.dtype
        kind = getattr(dtype, "kind", "O")
        if isinstance(dtype, np.dtype) and kind in "biuf":
            data[key] = series.to_numpy()
        elif kind == "O" and infer_dtype(series, skipna=False) == "string":
            data[key] = series.to_numpy(dtype=object)
        else:
            data[key] = series_to_tlist(np, pd, series)
    return {"data": data, "rownames": _rownames(pd, df.index),
            "colnames": TList(colnames, UNICODE)}


def pandas_frame_from_columns(columns, rownames, colnames, nrow):
    """The DataFrame frame_to_pandas makes, from columns in order (numpy
    arrays used as they are, anything else built as a data frame column),
    row names (None for automatic ones) and unique column names; None
    without pandas."""
    try:
        import pandas as pd
        import numpy as np
    except ImportError:
        return None
    from .builders import frame_column
    data = {}
    for name, column in zip(colnames, columns):
        if not isinstance(column, np.ndarray):
            column = pandas_column(np, pd, frame_column(column))
        data[name] = column
    if rownames is None:
        index = pd.RangeIndex(nrow)
    else:
        index = pd.Index(list(rownames))
    frame = pd.DataFrame(data, index=index, columns=list(colnames))
    frame.columns = list(colnames)
    return frame


def frame_from_pandas(df):
    """The Vantorq.data_frame holding a pandas DataFrame's columns."""
    parts = pandas_data_frame_to_list(df)
    frame = DataFrame()
    frame.update(parts["data"])
    frame.rownames = None if parts["rownames"] is None \
        else list(parts["rownames"])
    frame.colnames = list(parts["colnames"])
    frame.dim = (int(df.shape[0]), int(df.shape[1]))
    return frame
