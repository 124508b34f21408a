"""The vantorq package as a package: every module imports on its own
without the optional libraries, and its codes are the native library's."""

import glob
import importlib.util
import os
import re
import subprocess
import sys
import textwrap
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
FOLDER = os.path.join(ROOT, "inst", "python")
PACKAGE = os.path.join(FOLDER, "vantorq")
if FOLDER not in sys.path:
    sys.path.insert(0, FOLDER)

from vantorq import codes  # noqa: E402

OPTIONAL = ("numpy", "pandas", "scipy", "cvxopt", "nltk")


def module_names():
    return sorted(os.path.splitext(f)[0]
                  for f in os.listdir(PACKAGE)
                  if f.endswith(".py") and f != "__init__.py")


class TestModules(unittest.TestCase):
    def test_each_module_imports_alone_without_optional_libraries(self):
        for name in module_names():
            with self.subTest(module=name):
                code = ("import sys; sys.path.insert(0, %r); "
                        "import vantorq.%s; "
                        "print(','.join(m for m in %r if m in sys.modules))"
                        % (FOLDER, name, OPTIONAL))
                run = subprocess.run([sys.executable, "-c", code],
                                     capture_output=True, text=True)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout.strip(), "")

    def test_the_folder_holds_only_the_package(self):
        # Anything else there could shadow a module of the same name.
        self.assertEqual(sorted(os.listdir(FOLDER)), ["vantorq"])


def native_codes():
    """NAME -> value for the TYPE_* and CONTAINER_* enumerators of the
    native library's codes.h, wherever under src/ it lives."""
    found = glob.glob(os.path.join(ROOT, "src", "**", "codes.h"),
                      recursive=True)
    if len(found) != 1:
        raise AssertionError("expected one codes.h under src/, found %r"
                             % (found,))
    with open(found[0]) as f:
        text = f.read()
    return {name: int(value) for name, value in
            re.findall(r"\b((?:TYPE|CONTAINER)_\w+)\s*=\s*(-?\d+)", text)}


# Python names that differ from the native ones past their prefix.
RENAMED = {"PLAIN_LIST": "CONTAINER_LIST", "PLAIN_TUPLE": "CONTAINER_TUPLE",
           "PLAIN_DICT": "CONTAINER_DICT"}
ELEMENT = ("NONE", "LIST", "LOGICAL", "FACTOR", "INT", "LONG", "NUMERIC", "COMPLEX",
           "STRING", "UNICODE")


class TestCodes(unittest.TestCase):
    def test_every_code_is_the_native_one(self):
        native = native_codes()
        python = {name: value for name, value in vars(codes).items()
                  if name.isupper() and isinstance(value, int)}
        self.assertGreater(len(python), 30)
        for name, value in python.items():
            if name in RENAMED:
                c_name = RENAMED[name]
            elif name in ELEMENT:
                c_name = "TYPE_" + name
            else:
                c_name = "CONTAINER_" + name
            with self.subTest(name=name):
                self.assertIn(c_name, native)
                self.assertEqual(value, native[c_name])

    def test_sparse_formats_and_suffixes(self):
        native = native_codes()
        for fmt, value in codes.SPARSE_FORMATS.items():
            self.assertEqual(value, native["CONTAINER_SCIPY_" + fmt.upper()])
        self.assertEqual([code for _, code in codes.SUFFIXES],
                         [native["TYPE_" + n] for n in
                          ("LOGICAL", "INT", "LONG", "NUMERIC", "STRING",
                           "UNICODE")])



class TestRExceptions(unittest.TestCase):
    def test_r_errors_are_exceptions_and_r_jumps_pass_except_exception(self):
        import vantorq
        self.assertTrue(issubclass(vantorq.RError, Exception))
        self.assertTrue(issubclass(vantorq.RJump, BaseException))
        self.assertFalse(issubclass(vantorq.RJump, Exception))
        for cls in (vantorq.RError, vantorq.RJump):
            with self.subTest(cls=cls.__name__):
                self.assertEqual(cls.__module__ + "." + cls.__name__, "vantorq." + cls.__name__)
                self.assertEqual(str(cls("R said so")), "R said so")


class TestConversionTable(unittest.TestCase):
    LIBRARIES = ("numpy", "pandas", "scipy", "cvxopt", "nltk")

    def test_shape_methods_find_their_library_whatever_module_came_first(self):
        # Only the modules below the converters are imported here: the
        # package imports the converter modules, which register the
        # conversions the shape classes' methods use.
        missing = [name for name in self.LIBRARIES
                   if importlib.util.find_spec(name) is None]
        if missing:
            self.skipTest("needs %s" % ", ".join(missing))
        code = textwrap.dedent("""
            import sys
            sys.path.insert(0, %r)
            import numpy as np
            from vantorq.builders import new_data_frame, simple_triplet_matrix_from_dict
            from vantorq.records import Tree
            from vantorq.shapes import TList
            stm = simple_triplet_matrix_from_dict(
                {"i": [1, 2], "j": [2, 1], "v": [1.5, 2.5], "nrow": 2, "ncol": 2})
            tree = Tree(value="S", children=["x"])
            print(np.asarray(TList([1, 2], 12)).tolist())
            print(new_data_frame({"a": [1, 2]}).to_pandas().shape)
            print(stm.to_csr().toarray().tolist())
            print(list(stm.to_cvxopt_sparse_matrix().V))
            print(tree.to_nltk_tree())
        """ % FOLDER)
        run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(run.stdout.splitlines(),
                         ["[1, 2]", "(2, 1)", "[[0.0, 1.5], [2.5, 0.0]]",
                          "[2.5, 1.5]", "(S x)"])


if __name__ == "__main__":
    unittest.main()
