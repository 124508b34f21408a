"""vantorq.blocks: the names a block binds at its own level."""

import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
FOLDER = os.path.normpath(os.path.join(HERE, "..", "..", "inst", "python"))
if FOLDER not in sys.path:
    sys.path.insert(0, FOLDER)

from vantorq.blocks import assigned_names  # noqa: E402


class TestAssignedNames(unittest.TestCase):
    def test_each_kind_of_binding(self):
        cases = [
            ("x = 1", ("x",)),
            ("a, (b, *c) = 1, (2, 3)", ("a", "b", "c")),
            ("x += 1\ny: int = 2\nz: int", ("x", "y", "z")),
            ("import os.path, json as j\nfrom math import pi, tau as t", ("os", "j", "pi", "t")),
            ("from os import *", ()),
            ("def f(a, b=(d := 1)):\n    inner = 1\n    return a", ("d", "f")),
            ("class C(object):\n    attr = 1", ("C",)),
            ("for i, k in []: pass\nwith open('f') as fh: pass", ("i", "k", "fh")),
            ("try:\n    pass\nexcept E as err:\n    pass", ("err",)),
            ("del gone", ("gone",)),
            ("sq = [j * j for j in range(3)]\nlast = [(w := j) for j in range(3)]", ("sq", "last", "w")),
            ("f = lambda q: q", ("f",)),
            ("if (n := 10) > 5:\n    m = n", ("n", "m")),
            ("match p:\n    case [first, *rest]: pass\n    case {'k': v, **others}: pass\n"
             "    case Point(x=px) as whole: pass", ("first", "rest", "v", "others", "px", "whole")),
            ("def broken(:", ()),
        ]
        for source, names in cases:
            with self.subTest(source=source):
                self.assertEqual(assigned_names(source), names)


if __name__ == "__main__":
    unittest.main()
