# Sourcing a Python file into R (vq_source()): the file runs in __main__
# as vq_run_file() runs it, and the names it bound at its top level are
# handed to R.
import sys as _sys
import types as _types

from .blocks import assigned_names
from .python_files import run_file


def source_file(path):
    """Runs the file at path in __main__ and returns a dict of the names the
    file bound or rebound at its top level, with their values: those its
    source assigns at its own level and those whose binding in __main__
    changed while it ran.  Names starting with "_" and names bound to
    modules are left out."""
    main = _sys.modules["__main__"].__dict__
    with open(path, "rb") as f:
        source = f.read()
    try:
        text = source.decode("utf-8")
    except UnicodeDecodeError:
        text = ""  # the comparison of bindings alone
    before = dict(main)
    run_file(path)
    names = list(assigned_names(text))
    missing = object()
    for name, value in main.items():
        if before.get(name, missing) is not value and name not in names:
            names.append(name)
    return dict((name, main[name]) for name in names
                if not name.startswith("_") and name in main
                and not isinstance(main[name], _types.ModuleType))
