"""Python warnings shown while R calls Python become R warnings.

install(note) puts a warnings.showwarning of its own in place: a warning
that Python's filters let through and that is raised on the interpreter's
main thread (R's thread) is handed to `note` (an R function) as
(category's qualified name, category's name, message, file name, line
number); R gives it as a warning of class "vantorq_python_warning" when the
call from R ends.  Warnings of other threads, and any that `note` cannot
take, are shown as before (on R's message stream)."""

import threading
import warnings

_state = {"note": None, "shown": None}


def _qualified(category):
    module = getattr(category, "__module__", "") or ""
    name = getattr(category, "__qualname__", None) or getattr(category, "__name__", "Warning")
    return (module + "." + name) if module else name


def _showwarning(message, category, filename, lineno, file=None, line=None):
    note = _state["note"]
    if (note is not None and file is None
            and threading.current_thread() is threading.main_thread()):
        try:
            note(_qualified(category), getattr(category, "__name__", "Warning"),
                 str(message), str(filename), int(lineno or 0))
            return
        except Exception:  # R could not take it: shown as before
            pass
    _state["shown"](message, category, filename, lineno, file, line)


def install(note):
    """Hands the warnings shown on the main thread to `note` from now on."""
    if warnings.showwarning is not _showwarning:
        _state["shown"] = warnings.showwarning
        warnings.showwarning = _showwarning
    _state["note"] = note
