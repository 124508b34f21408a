# A Python prompt at the R console (vq_repl()): R reads the lines and shows
# the prompts; this module judges whether a statement is complete, as
# Python's own interactive console does, and runs it in __main__.
import code as _code
import sys as _sys

_EXIT_WORDS = ("exit", "quit", "exit()", "quit()")
_MISSING = object()


class _Quitter(object):
    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return "Use %s() to return to R" % self.name

    def __call__(self, code=None):
        raise SystemExit(code)


class Console(_code.InteractiveConsole):
    """An interactive console over the globals of __main__.  Tracebacks go to
    sys.stderr (the R console), the values of expression statements through
    sys.displayhook to sys.stdout."""

    def __init__(self):
        _code.InteractiveConsole.__init__(self, _sys.modules["__main__"].__dict__,
                                          filename="<stdin>")

    def feed(self, line):
        """Takes one line.  Returns "more" while a statement goes on, "exit"
        when the line asks to leave (exit, quit, exit(), quit(), or code
        raising SystemExit), else "done"."""
        if not self.buffer and line.strip() in _EXIT_WORDS:
            return "exit"
        try:
            more = self.push(line)
        except SystemExit:
            self.resetbuffer()
            return "exit"
        return "more" if more else "done"

    def runcode(self, code):
        # KeyboardInterrupt goes on to R, which returns to the prompt;
        # SystemExit ends the prompt.  Other exceptions print their traceback.
        # exit() and quit() raise SystemExit without closing sys.stdin (as
        # the site module's versions do).
        import builtins
        saved = [(name, builtins.__dict__.get(name, _MISSING)) for name in ("exit", "quit")]
        for name, _ in saved:
            setattr(builtins, name, _Quitter(name))
        try:
            exec(code, self.locals)
        except (SystemExit, KeyboardInterrupt):
            raise
        except BaseException:
            self.showtraceback()
        finally:
            for name, value in saved:
                if value is _MISSING:
                    builtins.__dict__.pop(name, None)
                else:
                    setattr(builtins, name, value)

    def showtraceback(self):
        # The console's own frame is left out, as the interpreter does.
        kind, value, tb = _sys.exc_info()
        _sys.last_type, _sys.last_value, _sys.last_traceback = kind, value, tb
        import traceback
        lines = traceback.format_exception(kind, value, tb.tb_next if tb else None)
        self.write("".join(lines))

    def reset(self):
        """Drops a statement that was being typed (after Ctrl-C)."""
        self.resetbuffer()


def new_console():
    return Console()
