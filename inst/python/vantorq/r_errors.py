"""The exceptions of R functions called from Python: R errors and R jumps."""


class RError(Exception):
    """An R error raised inside an R function that Python called.

    str() of it is R's error message.  Uncaught, it reaches R as a Python
    error whose message shows R's message.
    """


# Shown as vantorq.RError, where the package exports it.
RError.__module__ = "vantorq"


class RJump(BaseException):
    """R left an R function called from Python by a jump to R code outside
    the call: a restart invoked, or an exiting condition handler (such as
    tryCatch(warning = ...)) established around the call from R.

    Like KeyboardInterrupt it is no Exception, so ordinary except clauses
    let it pass.  The jump goes on in R once the call from R returns, even
    when Python caught this exception; R functions called meanwhile raise
    it again without running.
    """


RJump.__module__ = "vantorq"
