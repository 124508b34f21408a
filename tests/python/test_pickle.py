"""Values of the shape classes pickle, copy and deep-copy as themselves:
same class, element code, dims and names, in this and in a fresh process."""

import copy
import os
import pickle
import subprocess
import sys
import unittest

FOLDER = os.path.normpath(os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "inst", "python"))
if FOLDER not in sys.path:
    sys.path.insert(0, FOLDER)

import vantorq.namespace  # noqa: E402
from vantorq.records import Classed  # noqa: E402

R = vantorq.namespace.build()


def instances():
    inner = R.new_tree({"value": "NP", "children": ["y"]})
    return [
        R.vec_int([1, None, 3], ["a", "b", "c"]),
        R.vec_float([1.5], None),
        R.tlist_bool([True, None]),
        R.ttuple_unicode(["x", None]),
        R.matrix_int([1, 2, 3, 4, 5, 6], (2, 3), [["a", "b"], None]),
        R.matrix_list([[1], "x"], (1, 2), None),
        R.new_array(list(range(8)), (2, 2, 2), None, 13),
        R.simple_triplet_matrix_from_dict(
            {"i": [1, 2], "j": [2, 1], "v": [1.5, 2.5], "nrow": 2,
             "ncol": 2, "dimnames": [["r1", "r2"], None]}),
        R.new_data_frame({"a": R.tlist_int([1, 2]),
                          "b": R.tlist_unicode(["x", "y"])},
                         ["r1", "r2"], ["a", "b"], [2, 2]),
        R.new_tree({"value": "S", "children": ["x", inner]}),
        Classed(R.tlist_float([0.0, 1.0]), {"class": "Date"}, "a warning"),
    ]


def state(obj):
    """Everything that decides how obj converts to R."""
    attrs = {name: getattr(obj, name)
             for name in getattr(type(obj), "__slots__", ())}
    if isinstance(obj, tuple):
        attrs["code"] = obj.code
    items = list(obj.items()) if isinstance(obj, dict) else list(obj)
    return type(obj), items, attrs, repr(obj)


class TestPickle(unittest.TestCase):
    def test_every_protocol_keeps_class_code_dims_and_names(self):
        for obj in instances():
            for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
                with self.subTest(type=type(obj).__name__, protocol=protocol):
                    back = pickle.loads(pickle.dumps(obj, protocol))
                    self.assertEqual(state(back), state(obj))
                    self.assertEqual(R.get_container_type(back),
                                     R.get_container_type(obj))

    def test_deepcopy_is_independent_and_copy_shallow(self):
        for obj in instances():
            with self.subTest(type=type(obj).__name__):
                deep = copy.deepcopy(obj)
                self.assertEqual(state(deep), state(obj))
                shallow = copy.copy(obj)
                self.assertEqual(state(shallow), state(obj))
        vec = R.vec_int([1, 2], ["a", "b"])
        deep = copy.deepcopy(vec)
        deep.names.append("c")
        deep.append(3)
        self.assertEqual((list(vec), vec.names), ([1, 2], ["a", "b"]))

    def test_the_classes_pickle_by_name(self):
        for obj in instances() + [R.Vantorq_Error("m", "d", "t")]:
            cls = type(obj)
            with self.subTest(type=cls.__name__):
                self.assertIs(pickle.loads(pickle.dumps(cls)), cls)
                self.assertEqual(cls.__module__, "vantorq.shapes")

    def test_a_value_edited_past_its_shape_still_pickles(self):
        m = R.matrix_int([1, 2, 3, 4], (2, 2), None)
        m.append(5.5)
        back = pickle.loads(pickle.dumps(m))
        self.assertEqual((list(back), back.nrow, back.ncol),
                         ([1, 2, 3, 4, 5.5], 2, 2))

    def test_a_fresh_process_unpickles_them(self):
        data = pickle.dumps(instances())
        code = ("import pickle, sys; sys.path.insert(0, %r); "
                "values = pickle.loads(sys.stdin.buffer.read()); "
                "print(';'.join(repr(v) for v in values))" % FOLDER)
        run = subprocess.run([sys.executable, "-c", code], input=data,
                             capture_output=True)
        self.assertEqual(run.returncode, 0, run.stderr.decode())
        self.assertEqual(run.stdout.decode().strip(),
                         ";".join(repr(v) for v in instances()))


if __name__ == "__main__":
    unittest.main()
