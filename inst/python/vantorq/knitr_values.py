# Which values a knitr chunk shows.  As in Python's interactive
# interpreter, a chunk shows the value of each expression statement, except
# for a statement that ends with ";" (its last token, comments aside) and
# for values that are matplotlib artists, or lists or tuples of them (what
# plt.plot() and plt.hist() return): the figure shows those.
import io as _io
import sys as _sys
import tokenize as _tokenize

_SKIPPED = (_tokenize.COMMENT, _tokenize.NL, _tokenize.NEWLINE, _tokenize.INDENT,
            _tokenize.DEDENT, _tokenize.ENCODING, _tokenize.ENDMARKER)


def _significant_tokens(code):
    try:
        return [t for t in _tokenize.generate_tokens(_io.StringIO(code).readline)
                if t.type not in _SKIPPED]
    except (_tokenize.TokenError, IndentationError, SyntaxError):
        return []


def quiet_statements(code, nodes):
    """The ids of the statements among `nodes` (top-level statements of
    `code`, parsed) that are followed by ";" as their last token."""
    lines = code.splitlines()
    tokens = _significant_tokens(code)
    quiet = set()
    k = 0
    for node in nodes:
        end = getattr(node, "end_lineno", None)
        if end is None or end > len(lines):
            continue
        # ast counts columns in UTF-8 bytes, tokenize in characters.
        line = lines[end - 1]
        col = len(line.encode("utf-8")[:node.end_col_offset].decode("utf-8", "replace"))
        while k < len(tokens) and tokens[k].start < (end, col):
            k += 1
        if k < len(tokens) and tokens[k].string == ";":
            quiet.add(id(node))
    return quiet


def _is_artist(value):
    artist = getattr(_sys.modules.get("matplotlib.artist"), "Artist", None)
    if artist is None:
        return False
    if isinstance(value, artist):
        return True
    return (isinstance(value, (list, tuple)) and len(value) > 0
            and all(isinstance(v, artist) for v in value))


class shown_values(object):
    """While entered, sys.displayhook leaves out matplotlib artists and lists
    or tuples of them."""

    def __enter__(self):
        self._saved = _sys.displayhook
        saved = self._saved

        def displayhook(value):
            if value is not None and _is_artist(value):
                return
            saved(value)

        _sys.displayhook = displayhook
        return self

    def __exit__(self, *exc):
        _sys.displayhook = self._saved
        return False
