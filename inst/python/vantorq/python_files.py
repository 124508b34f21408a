# Running Python files and importing modules from folders for the R
# interface (vq_run_file(), vq_import_from_path(), vq_module_available()).
import importlib as _importlib
import importlib.machinery as _machinery
import importlib.util as _util
import os as _os
import sys as _sys

_MISSING = object()


def run_file(path):
    """Runs the Python file at path in __main__, as `python path` would:
    __file__ is the file's path and the file's folder comes first on
    sys.path while it runs.  Both are put back afterwards.  Tracebacks name
    the file and its lines."""
    path = _os.path.abspath(path)
    with open(path, "rb") as f:
        source = f.read()
    code = compile(source, path, "exec", dont_inherit=True)
    main = _sys.modules["__main__"].__dict__
    folder = _os.path.dirname(path)
    saved = main.get("__file__", _MISSING)
    main["__file__"] = path
    _sys.path.insert(0, folder)
    try:
        exec(code, main)
    finally:
        try:
            _sys.path.remove(folder)
        except ValueError:
            pass
        if saved is _MISSING:
            main.pop("__file__", None)
        else:
            main["__file__"] = saved
    return None


def import_from_path(name, path):
    """Imports the module `name` from the folder path: its top-level package
    (or the module itself) is found in that folder only, and is loaded from
    there even when a module of that name was imported from elsewhere."""
    path = _os.path.abspath(path)
    if not _os.path.isdir(path):
        raise FileNotFoundError("no folder '%s'" % path)
    top = name.partition(".")[0]
    spec = _machinery.PathFinder.find_spec(top, [path])
    if spec is None:
        raise ModuleNotFoundError("No module named '%s' in '%s'" % (top, path), name=top)
    loaded = _sys.modules.get(top)
    if loaded is None or getattr(getattr(loaded, "__spec__", None), "origin", None) != spec.origin:
        module = _util.module_from_spec(spec)
        saved = _sys.modules.get(top, _MISSING)
        _sys.modules[top] = module
        try:
            spec.loader.exec_module(module)
        except BaseException:
            if saved is _MISSING:
                _sys.modules.pop(top, None)
            else:
                _sys.modules[top] = saved
            raise
        loaded = module
    if top == name:
        return loaded
    return _importlib.import_module(name)


def module_available(name):
    """Whether the module `name` can be imported, found without importing it
    (the packages above a dotted name are imported to search in them)."""
    if name in _sys.modules:
        return True
    try:
        return _util.find_spec(name) is not None
    except Exception:
        # A missing parent package, or one that fails while importing.
        return False
