"""The `r` of knitr chunks beside another embedder's `r` in __main__.

    python3 -m unittest discover -s tests/python
"""

import builtins
import os
import sys
import unittest

FOLDER = os.path.normpath(os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "inst", "python"))
if FOLDER not in sys.path:
    sys.path.insert(0, FOLDER)

from vantorq import r_access


def embedders_r():
    """An object like the one another embedder binds: class R of __main__."""
    kind = type("R", (object,), {"__module__": "__main__"})
    return kind()


class UserR(object):
    pass


class BoundTest(unittest.TestCase):
    def run_chunk(self, scope, body=None):
        """The `r` a chunk sees by name, with `body(scope)` run inside."""
        with r_access.bound(scope):
            seen = scope["r"] if "r" in scope else builtins.r
            if body:
                body(scope)
        return seen

    def test_which_r_a_chunk_sees_and_what_is_left(self):
        theirs, user_value, user_object = embedders_r(), 5, UserR()
        cases = [
            # (global r before, r the chunk sees, global r after)
            ("none", None, r_access.r, None),
            ("another embedder's", theirs, r_access.r, theirs),
            ("a user's number", user_value, user_value, user_value),
            ("a user's object", user_object, user_object, user_object),
        ]
        for label, before, seen, after in cases:
            scope = {} if before is None else {"r": before}
            self.assertIs(self.run_chunk(scope), seen, label)
            self.assertIs(scope.get("r"), after, label)
            self.assertFalse(hasattr(builtins, "r"), label)

    def test_an_r_the_chunk_binds_stays(self):
        scope = {"r": embedders_r()}
        self.run_chunk(scope, lambda s: s.__setitem__("r", 7))
        self.assertEqual(scope["r"], 7)

    def test_another_embedders_r_comes_back_after_an_exception(self):
        theirs = embedders_r()
        scope = {"r": theirs}

        def fail(s):
            raise ValueError("chunk failed")

        with self.assertRaises(ValueError):
            self.run_chunk(scope, fail)
        self.assertIs(scope["r"], theirs)


if __name__ == "__main__":
    unittest.main()
