# Helpers of the R interface: conversions of dates, times and sparse
# matrices that the R code asks for, and the runner of knitr chunks.  The R
# code imports this module (vantorq.r_interface) once and keeps the
# functions it needs; nothing here is defined in __main__.
import datetime as _dt
import math as _math
import sys as _sys

from . import knitr_figures, knitr_values, r_access
# Held objects, files and modules: the R code finds these here too.
from .python_objects import (cm_enter, cm_exit, cm_exit_failed, cm_exit_ok,  # noqa: F401
                             iterate, r_binary, r_del, r_dim, r_has, r_truth, r_unary, step)
from .python_files import import_from_path, module_available, run_file  # noqa: F401
# Sourcing files, the prompt, numpy dtypes, pickle files, seeds, warnings,
# dicts, and objects made of R functions.
from .sourcing import source_file  # noqa: F401
from .console import new_console  # noqa: F401
from .numpy_dtypes import dtype_problem, np_array, reshape  # noqa: F401
from .session_tools import (load_pickle, make_dict, save_pickle, set_seed,  # noqa: F401
                            warnings_off, warnings_restore)
from .r_classes import iterator_end, make_class, r_iterator  # noqa: F401

_EPOCH_ORDINAL = _dt.date(1970, 1, 1).toordinal()
_EPOCH_UTC = _dt.datetime(1970, 1, 1, tzinfo=_dt.timezone.utc)


def _missing(x):
    return x is None or (isinstance(x, float) and not _math.isfinite(x))


def _seq(x):
    # An R vector of length one arrives as a scalar.
    if x is None or isinstance(x, (int, float)):
        return [x]
    return x


def is_dict(x):
    """Whether x is a dict (or of a dict subclass): vq_set() assigns items there."""
    return isinstance(x, dict)


# --- dates --------------------------------------------------------------

def dates_from_days(days, as_list):
    """datetime.date objects from R's days since 1970-01-01 (NA gives None).
    One date comes back as it is unless as_list is true."""
    out = [None if _missing(d) else _dt.date.fromordinal(int(_math.floor(d)) + _EPOCH_ORDINAL)
           for d in _seq(days)]
    return out if as_list or len(out) != 1 else out[0]


def days_from_date(d):
    """R's days since 1970-01-01 for a datetime.date."""
    return float(d.toordinal() - _EPOCH_ORDINAL)


# --- date-times -----------------------------------------------------------

def _tzinfo(tz):
    """The tzinfo for an R time zone name; None for R's local time ("")."""
    if not tz:
        return None
    if tz in ("UTC", "GMT", "Etc/UTC", "Etc/GMT", "Z"):
        return _dt.timezone.utc
    try:
        import zoneinfo
        return zoneinfo.ZoneInfo(tz)
    except Exception:
        # A name the time zone database does not know: R reads it as UTC.
        return _dt.timezone.utc


def datetimes_from_seconds(seconds, tz, as_list):
    """datetime.datetime objects from R's seconds since the epoch in the time
    zone tz: aware datetimes for a named zone, naive local times for ""."""
    tzinfo = _tzinfo(tz)
    out = []
    for s in _seq(seconds):
        if _missing(s):
            out.append(None)
            continue
        t = _EPOCH_UTC + _dt.timedelta(seconds=s)
        out.append(t.astimezone().replace(tzinfo=None) if tzinfo is None else t.astimezone(tzinfo))
    return out if as_list or len(out) != 1 else out[0]


def _zone_name(t):
    tzinfo = t.tzinfo
    for attr in ("key", "zone"):  # zoneinfo, pytz
        name = getattr(tzinfo, attr, None)
        if isinstance(name, str) and name:
            return name
    offset = t.utcoffset()
    if not offset:
        return "UTC"
    minutes = offset.total_seconds() / 60
    if minutes % 60 == 0:
        # POSIX names count the other way round: Etc/GMT-2 is two hours east.
        hours = int(minutes // 60)
        return "Etc/GMT%+d" % -hours
    return "UTC"


def seconds_from_datetime(t):
    """[seconds since the epoch, R time zone name] for a datetime.datetime;
    a naive datetime is a local time (time zone "")."""
    if not isinstance(t, _dt.datetime):
        raise TypeError("not a datetime: %r" % (t,))
    if hasattr(t, "to_pydatetime"):  # pandas: naive Timestamps count as UTC there
        t = t.to_pydatetime()
    if t.tzinfo is None or t.utcoffset() is None:
        return [t.timestamp(), ""]
    return [(t - _EPOCH_UTC).total_seconds(), _zone_name(t)]


# --- sparse matrices --------------------------------------------------------

def sparse_from_parts(fmt, values, first, second, dim, dtype):
    """A scipy sparse matrix from the slots of a general Matrix sparse
    matrix: "csc" (values, row indices i, column pointers p), "csr" (values,
    column indices j, row pointers p) or "coo" (values, i, j), all 0-based,
    with values of the numpy dtype named."""
    import numpy as np
    from scipy import sparse
    shape = tuple(int(d) for d in _seq(dim))
    data = np.asarray(_seq(values), dtype=dtype)
    a = np.asarray(_seq(first), dtype=np.int32)
    b = np.asarray(_seq(second), dtype=np.int32)
    if fmt == "coo":
        return sparse.coo_matrix((data, (a, b)), shape=shape)
    make = sparse.csc_matrix if fmt == "csc" else sparse.csr_matrix
    return make((data, a, b), shape=shape)


# --- complex numbers ----------------------------------------------------------

def complex_from_parts(re, im, na, shape, as_numpy, as_list):
    """Complex numbers from R's real and imaginary parts and R's NA flags: a numpy complex128 array of the shape (R's column-major
    order) when as_numpy, else a list of complex (None for NA), or one
    complex when as_list is false."""
    re, im = _seq(re), _seq(im)
    na = [na] if isinstance(na, bool) else na
    if as_numpy:
        import numpy as np
        dims = tuple(int(d) for d in _seq(shape))
        out = np.empty(len(re), dtype=np.complex128)
        for k, (r, i, missing) in enumerate(zip(re, im, na)):
            out[k] = complex(float("nan"), float("nan")) if missing else complex(r, i)
        return out.reshape(dims, order="F")
    out = [None if missing else complex(r, i) for r, i, missing in zip(re, im, na)]
    return out if as_list else out[0]


# --- pandas columns -----------------------------------------------------------

def _values(x):
    # Any R vector of length one arrives as a scalar.
    if x is None or isinstance(x, (bool, int, float, str, bytes)):
        return [x]
    return list(x)


def categorical_from_codes(codes, levels, ordered):
    """A pandas Categorical from an R factor's 1-based codes (NA: None),
    its levels in order, and whether it is ordered."""
    import pandas as pd
    levels = _values(levels)
    zero = [-1 if c is None else int(c) - 1 for c in _values(codes)]
    if None in levels:
        # An NA level (factor(exclude = NULL)): pandas has no missing
        # category, so its values are missing.
        na = levels.index(None)
        levels = levels[:na] + levels[na + 1:]
        zero = [-1 if c == na else c - 1 if c > na else c for c in zero]
    return pd.Categorical.from_codes(zero, categories=levels, ordered=bool(ordered))


def datetime64_from_days(days):
    """A numpy datetime64[ns] array from R's days since 1970-01-01 (NA: NaT)."""
    import numpy as np
    import pandas as pd
    d = np.asarray(_values(days), dtype=np.float64)
    with np.errstate(invalid="ignore"):  # R's NA is a NaN
        ns = d * 86400e9
    return pd.to_datetime(ns, unit="ns").to_numpy()


def datetime64_from_seconds(seconds, tz):
    """Date-times of a pandas column from R's seconds since the epoch: time
    zone aware in the zone tz, naive local times for "" (R's local time)."""
    import numpy as np
    import pandas as pd
    s = np.asarray(_values(seconds), dtype=np.float64)
    with np.errstate(invalid="ignore"):  # R's NA is a NaN
        ns = s * 1e9
    times = pd.to_datetime(ns, unit="ns", utc=True)
    if tz:
        return times.tz_convert(tz).array
    from dateutil.tz import tzlocal
    return times.tz_convert(tzlocal()).tz_localize(None).to_numpy()


# --- knitr chunks -----------------------------------------------------------

_chunk_count = [0]


def run_chunk(code, keep_errors, fig_prefix=None, dpi=None):
    """Runs a chunk of code in __main__ statement by statement, as the
    interactive interpreter does: the value of an expression statement is
    shown.  Returns a list of [source, output, figures] triples, one for
    each group of statements that start on a line of their own; figures
    lists the image files of the matplotlib figures that the group showed
    (saved under fig_prefix, at dpi; see vantorq.knitr_figures), the last
    group also those still open at the end.  While the chunk runs, `r`
    stands for R (vantorq.r_access).  With keep_errors, an exception's
    traceback becomes output and the chunk goes on; otherwise the
    exception propagates."""
    figures = knitr_figures.Figures(fig_prefix, dpi, "matplotlib" in code)
    try:
        with r_access.bound():
            with knitr_values.shown_values():
                pieces = _run_statements(code, keep_errors, figures)
    finally:
        last = figures.finish()
    if last:
        if not pieces:
            pieces.append(["", "", []])
        pieces[-1][2].extend(last)
    return pieces


def _run_statements(code, keep_errors, figures):
    import ast
    import contextlib
    import io
    import linecache
    import traceback

    _chunk_count[0] += 1
    filename = "<chunk %d>" % _chunk_count[0]
    lines = code.splitlines()
    # Tracebacks show the chunk's lines.
    linecache.cache[filename] = (len(code), None, [l + "\n" for l in lines], filename)
    main = _sys.modules["__main__"].__dict__
    try:
        tree = ast.parse(code, filename, "exec")
    except SyntaxError:
        if not keep_errors:
            raise
        return [[code, traceback.format_exc(limit=0), []]]

    groups = []  # [first line, last line, [statements]]
    if tree.body and not hasattr(tree.body[0], "end_lineno"):
        # Before Python 3.8 statements do not know their last line.
        groups.append([1, len(lines), list(tree.body)])
        tree.body = []
    for node in tree.body:
        first = min([node.lineno] + [d.lineno for d in getattr(node, "decorator_list", [])])
        if groups and first <= groups[-1][1]:
            groups[-1][1] = max(groups[-1][1], node.end_lineno)
            groups[-1][2].append(node)
        else:
            groups.append([first, node.end_lineno, [node]])

    quiet = knitr_values.quiet_statements(code, tree.body)
    pieces = []
    start = 0  # comments and blank lines before a statement belong to it
    for n, (first, last, nodes) in enumerate(groups):
        end = len(lines) if n == len(groups) - 1 else last
        source = "\n".join(lines[start:end]).strip("\n")
        start = end
        buf = io.StringIO()
        # A statement ending with ";" runs without showing its value.
        compiled = [compile(ast.Module([node], []), filename, "exec")
                    if id(node) in quiet else
                    compile(ast.Interactive([node]), filename, "single") for node in nodes]
        failure = None
        figures.prepare()
        with contextlib.redirect_stdout(buf), contextlib.redirect_stderr(buf):
            try:
                for code_object in compiled:
                    exec(code_object, main)
            except Exception as e:
                if keep_errors:
                    kind, value, tb = _sys.exc_info()
                    # Leave out this runner's own frame.
                    buf.write("".join(traceback.format_exception(kind, value, tb.tb_next)))
                else:
                    failure = e
        if failure is not None:
            # What the statement printed before it failed still shows.
            _sys.stdout.write(buf.getvalue())
            raise failure
        pieces.append([source, buf.getvalue(), figures.take_shown()])
    if not groups and code.strip():
        pieces.append([code, "", []])  # only comments
    return pieces


# --- the globals of __main__ (vq_main in R) ------------------------------------

def main_global(name):
    """The global `name` of __main__; NameError when there is none."""
    main = _sys.modules["__main__"].__dict__
    try:
        return main[name]
    except KeyError:
        raise NameError("name '%s' is not defined" % name) from None


def main_names():
    """The names of __main__'s globals, without the helper namespace."""
    return sorted(k for k in _sys.modules["__main__"].__dict__ if k != "__R__")
