# Helpers of the R interface that act on the Python session as a whole:
# pickle files, the random generators' seed, warning filters, and dicts with
# keys of any type.
import sys as _sys


# --- pickle files -------------------------------------------------------------

def save_pickle(obj, path):
    """Writes obj to the file at path with pickle's highest protocol."""
    import pickle
    with open(path, "wb") as f:
        pickle.dump(obj, f, protocol=pickle.HIGHEST_PROTOCOL)


def load_pickle(path):
    """The object pickled in the file at path.  Unpickling runs code that
    the file names: only trusted files should be read."""
    import pickle
    with open(path, "rb") as f:
        return pickle.load(f)


# --- seeds ----------------------------------------------------------------------

def set_seed(seed):
    """Seeds Python's random module and, where numpy imports, numpy's legacy
    global generator; sets PYTHONHASHSEED in os.environ for child Pythons.
    Returns whether numpy was seeded."""
    import os
    import random
    random.seed(seed)
    os.environ["PYTHONHASHSEED"] = str(seed)
    if "numpy" not in _sys.modules:
        import importlib.util
        try:
            if importlib.util.find_spec("numpy") is None:
                return False
        except (ImportError, ValueError):
            return False
    try:
        import numpy
    except ImportError:
        return False
    numpy.random.seed(seed)
    return True


# --- warnings -------------------------------------------------------------------

def warnings_off():
    """Sets the warning filters to "ignore" and returns what puts them back
    (a catch_warnings object already entered: call warnings_restore())."""
    import warnings
    saved = warnings.catch_warnings()
    saved.__enter__()
    warnings.simplefilter("ignore")
    return saved


def warnings_restore(saved):
    """Puts back the warning filters warnings_off() replaced."""
    saved.__exit__(None, None, None)


# --- dicts ----------------------------------------------------------------------

def make_dict(keys, values):
    """A dict mapping keys[i] to values[i].  A key that arrives as a list (an
    R vector longer than one) becomes a tuple."""
    keys, values = list(keys), list(values)
    if len(keys) != len(values):
        raise ValueError("keys and values differ in length")
    out = {}
    for k, v in zip(keys, values):
        if isinstance(k, list):
            k = tuple(k)
        out[k] = v
    return out
