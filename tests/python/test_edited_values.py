"""Shape values whose elements Python changed describe themselves by what
the elements are now."""

import os
import sys
import unittest

FOLDER = os.path.normpath(os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "inst", "python"))
if FOLDER not in sys.path:
    sys.path.insert(0, FOLDER)

import numpy as np  # noqa: E402

import vantorq.namespace  # noqa: E402
from vantorq.codes import INT, LIST, LOGICAL, LONG, NUMERIC, STRING  # noqa: E402
from vantorq.inference import current  # noqa: E402

R = vantorq.namespace.build()


class TestCurrent(unittest.TestCase):
    def test_codes_of_edited_values(self):
        # values, code they were sent with, code and items they have now
        cases = [
            ([1, 2, None], INT, INT, [1, 2, None]),
            ([1, 2.5], INT, NUMERIC, [1.0, 2.5]),
            ([1, True], LONG, LONG, [1, 1]),
            ([1.5, 2, True, None], NUMERIC, NUMERIC, [1.5, 2, True, None]),
            (["a", b"b", None], STRING, STRING, ["a", b"b", None]),
            ([True, 1], LOGICAL, LONG, [1, 1]),
            ([1, "a"], INT, LIST, [1, "a"]),
            ([1.0, [2]], NUMERIC, LIST, [1.0, [2]]),
            ([np.int64(3)], INT, LONG, [3]),
        ]
        for values, sent, code, items in cases:
            with self.subTest(values=values, sent=sent):
                got_code, got_items = current(values, sent)
                self.assertEqual(got_code, code)
                self.assertEqual(list(got_items), items)
                self.assertEqual([type(x) for x in got_items],
                                 [type(x) for x in items])

    def test_unchanged_values_are_not_copied(self):
        values = R.tlist_float([1.0, 2.0])
        self.assertIs(current(values, values.code)[1], values)


class TestShapes(unittest.TestCase):
    def test_matrix_to_r_gives_every_element(self):
        # The C side converts the tlist by the types its items have now.
        m = R.matrix_int([1, 2, 3, 4], (2, 2), None)
        m[3] = 4.5
        m.append("x")
        d = m.to_r()
        self.assertEqual(list(d["data"]), [1, 2, 3, 4.5, "x"])
        self.assertEqual((d["nrow"], d["ncol"]), (2, 2))
        lm = R.matrix_list([[1], "a"], (1, 2), None)
        lm.append(3)
        self.assertEqual(lm.to_r()["data"], [[1], "a", 3])

    def test_array_to_r_and_numpy_after_edits(self):
        a = R.new_array([1, 2, 3, 4], (2, 2), None, 13)
        a[0] = 0.5
        self.assertEqual(list(a.to_r()["values"]), [0.5, 2, 3, 4])
        self.assertEqual(np.asarray(a).tolist(), [[0.5, 2.0], [3.0, 4.0]])
        del a[0]
        self.assertEqual(np.asarray(a).tolist(), [2, 3, 4])

    def test_numpy_sees_the_current_elements(self):
        v = R.vec_int([1, 2], None)
        v.append(2.5)
        self.assertEqual(np.asarray(v).tolist(), [1.0, 2.0, 2.5])
        v.append("x")
        self.assertEqual(np.asarray(v).dtype, object)


if __name__ == "__main__":
    unittest.main()
