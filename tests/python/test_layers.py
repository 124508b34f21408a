"""The modules of the vantorq package are layered: each imports, at its
top, only modules of the layers below its own.  LAYERS is the one
declaration of that order; a new module takes its place there.

An import between the package's own modules inside a function (to dodge a
cycle) is refused, and so is an optional library imported when a module
is: those are imported by the functions that need them."""

import ast
import os
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE = os.path.normpath(os.path.join(HERE, "..", "..", "inst", "python",
                                        "vantorq"))

# From the bottom.  A module may import modules of lower layers only, never
# one of its own layer or of a higher one.
LAYERS = (
    ("words", ("codes", "r_errors", "blocks", "python_files", "r_access",
               "knitr_figures", "knitr_values", "probe", "python_warnings",
               "console", "numpy_dtypes", "session_tools", "r_classes")),
    ("below the shapes", ("inference", "conversions", "python_objects",
                          "sourcing")),
    ("shapes", ("shapes",)),
    ("records", ("records",)),
    ("builders", ("builders",)),
    ("classed values", ("r_values", "dates", "complex_numbers")),
    ("converters", ("numpy_arrays", "cvxopt_matrices", "nltk_trees",
                    "frame_classes")),
    ("converters on numpy", ("pandas_frames", "sparse_matrices")),
    ("classification", ("classification",)),
    ("entry points", ("namespace", "r_interface")),
    ("package", ("__init__",)),
)

OPTIONAL = ("numpy", "pandas", "scipy", "cvxopt", "nltk", "matplotlib",
            "dateutil")

PACKAGE_NAME = "vantorq"
_FUNCTIONS = (ast.FunctionDef, ast.AsyncFunctionDef, ast.Lambda)


def _imports(tree, modules):
    """(module imported, line, inside a function, optional library
    named or None) for every import statement of tree, and every
    import_module() or __import__() call with a literal name.  Package
    modules are named as in `modules`; the package itself is
    "__init__"."""
    found = []

    def own(dotted):
        # A name below the package: its module, or the package itself for
        # a name that is no module of it.
        first = dotted.split(".")[0]
        return first if first in modules else "__init__"

    def visit(node, local):
        for child in ast.iter_child_nodes(node):
            inner = local or isinstance(child, _FUNCTIONS)
            line = getattr(child, "lineno", 0)
            if isinstance(child, ast.Import):
                for alias in child.names:
                    name = alias.name
                    if name == PACKAGE_NAME or name.startswith(PACKAGE_NAME + "."):
                        found.append((own(name[len(PACKAGE_NAME) + 1:]), line, inner, None))
                    else:
                        found.append((None, line, inner, name.split(".")[0]))
            elif isinstance(child, ast.ImportFrom):
                base = child.module or ""
                if child.level == 0 and base.split(".")[0] != PACKAGE_NAME:
                    found.append((None, line, inner, base.split(".")[0]))
                else:
                    if child.level == 0:
                        base = base[len(PACKAGE_NAME) + 1:]
                    if base:
                        found.append((own(base), line, inner, None))
                    else:
                        for alias in child.names:
                            found.append((own(alias.name), line, inner, None))
            elif (isinstance(child, ast.Call) and child.args
                  and isinstance(child.args[0], ast.Constant)
                  and isinstance(child.args[0].value, str)
                  and getattr(child.func, "attr", getattr(child.func, "id", None))
                  in ("import_module", "__import__")):
                name = child.args[0].value
                if name.startswith(PACKAGE_NAME + "."):
                    found.append((own(name[len(PACKAGE_NAME) + 1:]), line, inner, None))
                elif name.startswith("."):
                    found.append((own(name.lstrip(".")), line, inner, None))
            visit(child, inner)

    visit(tree, False)
    return found


def problems(sources, layers=LAYERS):
    """What breaks the layer rules in sources (module name -> source
    text), one text each: a module without a layer, a layer naming no
    module, an import of the module's own layer or a higher one, an import
    of the package's own modules inside a function, an optional library
    imported when the module is."""
    rank = {}
    for position, (_, names) in enumerate(layers):
        for name in names:
            rank[name] = position
    out = ["%s has no layer" % name for name in sorted(sources) if name not in rank]
    out += ["%s is declared but does not exist" % name
            for name in sorted(rank) if name not in sources]
    for name, source in sorted(sources.items()):
        tree = ast.parse(source, name)
        for target, line, local, library in _imports(tree, set(sources) - {"__init__"}):
            where = "%s:%d" % (name, line)
            if library is not None:
                if library in OPTIONAL and not local:
                    out.append("%s imports %s when it is imported" % (where, library))
                continue
            if local:
                out.append("%s imports %s inside a function" % (where, target))
            if name in rank and target in rank and rank[target] >= rank[name]:
                out.append("%s imports %s of layer '%s', not below its own ('%s')"
                           % (where, target, layers[rank[target]][0],
                              layers[rank[name]][0]))
    return out


def cycle(sources):
    """One import cycle among the modules of sources as a list of names
    (first and last the same), or None."""
    modules = set(sources) - {"__init__"}
    graph = {name: sorted({t for t, _, _, lib in _imports(ast.parse(src), modules)
                           if lib is None and t != name})
             for name, src in sources.items()}
    state = {}

    def walk(name, path):
        state[name] = "open"
        for target in graph.get(name, ()):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                found = walk(target, path + [target])
                if found:
                    return found
        state[name] = "done"
        return None

    for name in sorted(graph):
        if name not in state:
            found = walk(name, [name])
            if found:
                return found
    return None


def package_sources():
    sources = {}
    for f in sorted(os.listdir(PACKAGE)):
        if f.endswith(".py"):
            with open(os.path.join(PACKAGE, f), encoding="utf-8") as handle:
                sources[f[:-3]] = handle.read()
    return sources


class TestPackageLayers(unittest.TestCase):
    def test_the_package_keeps_its_layers(self):
        self.assertEqual(problems(package_sources()), [])

    def test_the_package_has_no_import_cycle(self):
        self.assertIsNone(cycle(package_sources()))


class TestTheChecker(unittest.TestCase):
    """The rules on small packages, so that a checker that finds nothing
    cannot pass for a package that keeps them."""

    LAYERS = (("low", ("a",)), ("mid", ("b", "c")), ("top", ("d", "__init__")))

    def test_each_fault_is_found(self):
        ok = {"a": "import sys\n", "b": "from . import a\n", "c": "from .a import x\n",
              "d": "from . import b, c\nimport vantorq.a\n", "__init__": ""}
        cases = [
            ("an import of a higher layer", {"a": "from .b import f\n"},
             "a:1 imports b of layer 'mid', not below its own ('low')"),
            ("an import of the same layer", {"b": "from . import c\n"},
             "b:1 imports c of layer 'mid', not below its own ('mid')"),
            ("an absolute import of a higher layer", {"a": "import vantorq.d\n"},
             "a:1 imports d of layer 'top', not below its own ('low')"),
            ("the package itself", {"b": "from vantorq import RError\n"},
             "b:1 imports __init__ of layer 'top', not below its own ('mid')"),
            ("a function-local import of a lower layer",
             {"d": "def f():\n    from .a import x\n"},
             "d:2 imports a inside a function"),
            ("an import by import_module inside a function",
             {"d": "import importlib\ndef f():\n    importlib.import_module('vantorq.a')\n"},
             "d:3 imports a inside a function"),
            ("an optional library at import time", {"a": "try:\n    import numpy\nexcept ImportError:\n    pass\n"},
             "a:2 imports numpy when it is imported"),
            ("a module without a layer", {"e": ""}, "e has no layer"),
        ]
        self.assertEqual(problems(ok, self.LAYERS), [])
        self.assertEqual(problems(dict(ok, d="def f():\n    import pandas\n"), self.LAYERS), [])
        for label, change, expected in cases:
            with self.subTest(case=label):
                self.assertEqual(problems(dict(ok, **change), self.LAYERS), [expected])

    def test_a_cycle_is_found_whatever_the_layers(self):
        sources = {"a": "from . import b\n", "b": "def f():\n    from .c import g\n",
                   "c": "import vantorq.a\n", "__init__": "from . import a\n"}
        self.assertEqual(cycle(sources), ["a", "b", "c", "a"])
        self.assertIsNone(cycle(dict(sources, c="")))


if __name__ == "__main__":
    unittest.main()
