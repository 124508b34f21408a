"""Complex numbers, both ways: a complex tlist of a numpy complex array for
R, and Python complex numbers or a numpy complex128 array from R's real and
imaginary parts."""

from . import inference
from .codes import COMPLEX
from .shapes import TList


def complex_values(np, arr):
    """A complex tlist of a complex array."""
    return TList(arr.astype(np.complex128).tolist(), COMPLEX)


def complex_from_parts(re, im, na, shape, as_numpy, as_list):
    """Complex numbers from R's real and imaginary parts and R's NA flags: a numpy complex128 array of the shape (R's column-major
    order) when as_numpy, else a list of complex (None for NA), or one
    complex when as_list is false."""
    re, im = inference.as_list(re), inference.as_list(im)
    na = [na] if isinstance(na, bool) else na
    if as_numpy:
        import numpy as np
        dims = tuple(int(d) for d in inference.as_list(shape))
        out = np.empty(len(re), dtype=np.complex128)
        for k, (r, i, missing) in enumerate(zip(re, im, na)):
            out[k] = complex(float("nan"), float("nan")) if missing else complex(r, i)
        return out.reshape(dims, order="F")
    out = [None if missing else complex(r, i) for r, i, missing in zip(re, im, na)]
    return out if as_list else out[0]
