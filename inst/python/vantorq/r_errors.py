"""The exception an R function called from Python raises for an R error."""


class RError(Exception):
    """An R error raised inside an R function that Python called.

    str() of it is R's error message.  Uncaught, it reaches R as a Python
    error whose message shows R's message.
    """


# Shown as vantorq.RError, where the package exports it.
RError.__module__ = "vantorq"
