# Helpers of the R interface: the R code imports this module
# (vantorq.r_interface) once and keeps the functions it needs; nothing here is
# defined in __main__.  Its own are the runner of knitr chunks and the
# globals of __main__; the conversions it asks for (dates, date-times,
# complex numbers, Matrix's sparse matrices, pandas columns) live in their
# converter modules and are handed on from here, like the helpers for held
# objects, files and modules, sourcing, the prompt, numpy dtypes, pickle
# files, seeds, warnings, dicts, and objects made of R functions.
import sys as _sys

from . import knitr_figures, knitr_values, r_access
from .complex_numbers import complex_from_parts  # noqa: F401
from .console import new_console  # noqa: F401
from .dates import (dates_from_days, datetimes_from_seconds, days_from_date,  # noqa: F401
                    seconds_from_datetime)
from .numpy_dtypes import dtype_problem, np_array, reshape  # noqa: F401
from .pandas_frames import (categorical_from_codes, datetime64_from_days,  # noqa: F401
                            datetime64_from_seconds)
from .python_files import import_from_path, module_available, run_file  # noqa: F401
from .python_objects import (cm_enter, cm_exit, cm_exit_failed, cm_exit_ok,  # noqa: F401
                             iterate, r_binary, r_del, r_dim, r_has, r_truth, r_unary, step)
from .r_classes import iterator_end, make_class, r_iterator  # noqa: F401
from .session_tools import (load_pickle, make_dict, save_pickle, set_seed,  # noqa: F401
                            warnings_off, warnings_restore)
from .sourcing import source_file  # noqa: F401
from .sparse_matrices import sparse_from_parts  # noqa: F401


def is_dict(x):
    """Whether x is a dict (or of a dict subclass): vq_set() assigns items there."""
    return isinstance(x, dict)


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
