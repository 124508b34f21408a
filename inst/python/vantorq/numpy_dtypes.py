# numpy arrays of a chosen dtype and memory order, and numpy's reshape, for
# the R interface (vq_np_array(), vq_array_reshape()).  numpy is imported
# when a function is called.


def _index_text(flat, shape):
    # R's 1-based index of the element at position `flat` in R's
    # (column-major) order.
    import numpy as np
    if len(shape) <= 1:
        return "[%d]" % (flat + 1)
    idx = np.unravel_index(flat, shape, order="F")
    return "[%s]" % ", ".join(str(int(i) + 1) for i in idx)


def _value_text(v):
    import numpy as np
    if v is None or (isinstance(v, (float, np.floating)) and np.isnan(v)):
        return "NA"
    if isinstance(v, (complex, np.complexfloating)):
        return repr(complex(v))
    if isinstance(v, np.generic):
        v = v.item()
    if isinstance(v, float):
        return "%.15g" % v  # as R prints numbers
    return repr(v)


def dtype_problem(x, dtype):
    """None when every element of x fits the numpy dtype named, else a
    message naming the first element (in R's order) that does not: a value
    out of the dtype's range, a fraction for an integer dtype, a complex
    number with an imaginary part for a real dtype, or NA (None, NaN) for a
    dtype without a missing value."""
    import numpy as np
    src = np.asarray(x)
    target = np.dtype(dtype)
    if src.size == 0:
        return None
    flat = src.ravel(order="F")
    kind = target.kind
    bad = None
    reason = None
    if src.dtype.kind == "O":
        missing = np.array([v is None for v in flat], dtype=bool)
        if kind not in "OfcV" and missing.any():
            bad, reason = missing, "NA, which the dtype cannot hold"
        elif kind in "biufc":
            try:
                flat = _numbers(flat, kind)
            except (TypeError, ValueError):
                return None  # numpy says what does not convert
        else:
            return None
    if bad is None and kind in "biu" and flat.dtype.kind in "biufc":
        values = flat
        if values.dtype.kind == "c":
            imag = values.imag != 0
            if imag.any():
                bad, reason = imag, "a complex number, which the real dtype cannot hold"
            values = values.real
        if bad is None:
            if values.dtype.kind == "f":
                nan = np.isnan(values)
                with np.errstate(invalid="ignore"):
                    frac = ~nan & np.isfinite(values) & (values != np.floor(values))
            else:
                nan = frac = np.zeros(values.shape, dtype=bool)
            if kind == "b":
                lo, hi = 0, 1
            else:
                info = np.iinfo(target)
                lo, hi = int(info.min), int(info.max)
            with np.errstate(invalid="ignore"):
                if values.dtype.kind in "iub":
                    out = (values < lo) | (values > hi)
                else:
                    # hi + 1 is exact as a float (a power of two), hi may not be.
                    out = ~nan & ((values < float(lo)) | (values >= float(hi + 1)))
            first = [(np.argmax(m), m, r) for m, r in (
                (nan, "NA, which the dtype cannot hold"),
                (frac, "a fraction, which the integer dtype cannot hold"),
                (out, "out of the dtype's range")) if m.any()]
            if first:
                pos, bad, reason = min(first, key=lambda t: t[0])
    elif bad is None and kind in "fc" and flat.dtype.kind in "biufc":
        values = flat
        if kind == "f" and values.dtype.kind == "c":
            imag = values.imag != 0
            if imag.any():
                bad, reason = imag, "a complex number, which the real dtype cannot hold"
            values = values.real
        if bad is None:
            big = np.finfo(target).max
            parts = [values.real, values.imag] if values.dtype.kind == "c" else [values]
            with np.errstate(invalid="ignore"):
                out = np.zeros(values.shape, dtype=bool)
                for p in parts:
                    p = p.astype(np.float64)
                    out |= np.isfinite(p) & (np.abs(p) > big)
            if out.any():
                bad, reason = out, "out of the dtype's range"
    if bad is None or not bad.any():
        return None
    pos = int(np.argmax(bad))
    return "element %s of x (%s) does not fit the dtype '%s': %s" % (
        _index_text(pos, src.shape), _value_text(src.ravel(order="F")[pos]),
        dtype, reason)


def _numbers(values, kind):
    # An object array of numbers (R's NA as None) as float64, or complex128
    # for a complex kind: None is NaN.
    import numpy as np
    values = np.array([np.nan if v is None else v for v in values.ravel()],
                      dtype=object).reshape(values.shape)
    return values.astype(np.complex128 if kind == "c" else np.float64)


def np_array(x, dtype, order):
    """A new numpy array of the elements of x (element [i, j, ...] of the
    result is element [i, j, ...] of x), of the dtype named (None: x's own)
    and in the memory order "C" or "F"."""
    import numpy as np
    src = np.asarray(x)
    target = None if dtype is None else np.dtype(dtype)
    if target is not None and src.dtype.kind == "O" and target.kind in "biufc":
        src = _numbers(src, target.kind)
    with np.errstate(invalid="ignore", over="ignore"):
        return np.array(src, dtype=target, order=order, copy=True)


def reshape(x, dim, order):
    """numpy's reshape of the numpy array x to the shape dim (one entry may
    be -1), reading and writing the elements in order "C" or "F"."""
    import numpy as np
    shape = tuple(int(d) for d in ([dim] if isinstance(dim, int) else dim))
    return np.reshape(np.asarray(x), shape, order=order)
