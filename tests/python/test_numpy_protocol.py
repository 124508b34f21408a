"""The typed vectors, matrices and arrays speak numpy's array protocol:
R's dims, R's element order, R's element type, NA as the numpy fast paths
give it."""

import os
import sys
import unittest

FOLDER = os.path.normpath(os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "inst", "python"))
if FOLDER not in sys.path:
    sys.path.insert(0, FOLDER)

import numpy as np  # noqa: E402
import scipy.cluster.vq as scipy_vq  # noqa: E402

import vantorq.namespace  # noqa: E402

R = vantorq.namespace.build()
nan = float("nan")


def r_matrix(values, nrow, ncol, suffix="float"):
    """What R's matrix(values, nrow, ncol) arrives as."""
    return getattr(R, "matrix_" + suffix)(values, (nrow, ncol), None)


class TestArrays(unittest.TestCase):
    def test_dtype_shape_and_na_per_element_type(self):
        # shape value, numpy dtype kind, the elements as numpy has them
        cases = [
            (R.tlist_float([1.5, None]), "f", [1.5, nan]),
            (R.vec_int([1, 2], ["a", "b"]), "i", [1, 2]),
            (R.tlist_long([1, None]), "f", [1.0, nan]),
            (R.tlist_bool([True, False]), "b", [True, False]),
            (R.ttuple_bool([True, None]), "O", [True, None]),
            (R.vec_unicode(["x", "y"], None), "U", ["x", "y"]),
            (R.tlist_unicode(["x", None]), "O", ["x", None]),
            (r_matrix([1, None, 3, 4], 2, 2, "int"), "f", [[1, 3], [nan, 4]]),
        ]
        for value, kind, want in cases:
            with self.subTest(value=value):
                arr = np.asarray(value)
                self.assertEqual(arr.dtype.kind, kind)
                self.assertEqual(arr.shape, np.shape(np.array(want, dtype=object)))
                for got, expected in zip(arr.ravel().tolist(),
                                         np.array(want, dtype=object).ravel()):
                    if isinstance(expected, float) and expected != expected:
                        self.assertTrue(got != got)
                    else:
                        self.assertEqual(got, expected)

    def test_r_na_bits_survive_in_doubles(self):
        r_na = np.array([0x7FF00000000007A2], dtype=np.uint64).view(np.float64)[0]
        arr = np.asarray(R.tlist_float([float(r_na), 1.0]))
        self.assertEqual(arr.view(np.uint64)[0], 0x7FF00000000007A2)

    def test_matrix_elements_keep_r_positions(self):
        # R: m <- matrix(1:6, 2); m[2, 3] is 6, m[1, 2] is 3.
        m = r_matrix([1.0, 2, 3, 4, 5, 6], 2, 3)
        a = np.asarray(m)
        self.assertEqual(a.shape, (2, 3))
        self.assertEqual((a[1, 2], a[0, 1]), (6, 3))
        self.assertEqual(np.mean(m, axis=0).tolist(), [1.5, 3.5, 5.5])
        self.assertEqual(np.dot(m, np.ones(3)).tolist(), [9.0, 12.0])
        inv = np.linalg.inv(r_matrix([2.0, 0, 0, 4], 2, 2))
        self.assertEqual(inv.tolist(), [[0.5, 0.0], [0.0, 0.25]])
        self.assertEqual((m * np.ones((2, 3))).tolist(), a.tolist())

    def test_three_dimensional_array(self):
        # R: a <- array(1:24, c(2, 3, 4)); a[2, 3, 4] is 24, a[1, 2, 3] 15.
        values = list(np.arange(1, 25).reshape((2, 3, 4), order="F")
                      .ravel(order="C").tolist())
        a = R.new_array(values, (2, 3, 4), None, 13)
        arr = np.asarray(a)
        self.assertEqual(arr.shape, (2, 3, 4))
        self.assertEqual((arr[1, 2, 3], arr[0, 1, 2]), (24, 15))
        self.assertEqual(a.to_numpy().tolist(), arr.tolist())

    def test_scipy_clustering_sees_the_rows(self):
        # four points in two clusters, one point a row
        points = r_matrix([0.0, 0.1, 9.0, 9.1, 0.0, 0.1, 9.0, 9.1], 4, 2)
        centroids, _ = scipy_vq.kmeans(points, 2, seed=1)
        self.assertEqual(sorted(np.round(centroids, 2).tolist()),
                         [[0.05, 0.05], [9.05, 9.05]])

    def test_dtype_and_copy_arguments(self):
        m = r_matrix([1.0, 2.0], 1, 2)
        self.assertEqual(np.asarray(m, dtype=np.float32).dtype, np.float32)
        self.assertEqual(m.__array__(np.int64).dtype, np.int64)
        with self.assertRaises(ValueError):
            m.__array__(None, False)


if __name__ == "__main__":
    unittest.main()
