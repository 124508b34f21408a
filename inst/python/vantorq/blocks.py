"""Names that a block of statements binds at its own level.

vq_exec() runs a block in the dictionary of __main__ as Python runs a
module, and returns the variables the block bound.  A binding to the very
object a name already held (x = 1 run twice) is still an assignment, which
comparing the dictionary before and after cannot see; the block's source
shows it.  assigned_names() reads the names that the block's own level
binds: assignment targets, imports, def and class, for and with targets,
except and match captures, := at that level.  Bodies of functions, classes,
lambdas and comprehensions bind their own names and are not entered.
"""

import ast

_SCOPES = (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef, ast.Lambda,
           ast.ListComp, ast.SetComp, ast.DictComp, ast.GeneratorExp)

_cache = {}
_CACHE_SIZE = 256


class _Binder(ast.NodeVisitor):
    def __init__(self):
        self.names = {}

    def bind(self, name):
        if name:
            self.names[name] = None

    def visit_Name(self, node):
        if isinstance(node.ctx, (ast.Store, ast.Del)):
            self.bind(node.id)

    def visit_FunctionDef(self, node):
        # Decorators and defaults run here; the body belongs to the function.
        for child in node.decorator_list:
            self.visit(child)
        self.visit(node.args)
        if node.returns is not None:
            self.visit(node.returns)
        self.bind(node.name)

    visit_AsyncFunctionDef = visit_FunctionDef

    def visit_ClassDef(self, node):
        for child in node.decorator_list + node.bases + node.keywords:
            self.visit(child)
        self.bind(node.name)

    def visit_arguments(self, node):
        for default in node.defaults + [d for d in node.kw_defaults if d is not None]:
            self.visit(default)

    def visit_Lambda(self, node):
        self.visit(node.args)

    def _comprehension(self, node):
        # The first iterable runs here; := inside binds here too.
        self.visit(node.generators[0].iter)
        for sub in ast.walk(node):
            if isinstance(sub, ast.NamedExpr) and isinstance(sub.target, ast.Name):
                self.bind(sub.target.id)

    visit_ListComp = visit_SetComp = visit_DictComp = visit_GeneratorExp = _comprehension

    def visit_Import(self, node):
        for alias in node.names:
            self.bind(alias.asname or alias.name.split(".")[0])

    def visit_ImportFrom(self, node):
        for alias in node.names:
            if alias.name != "*":
                self.bind(alias.asname or alias.name)

    def visit_ExceptHandler(self, node):
        self.bind(node.name)
        self.generic_visit(node)

    def visit_MatchAs(self, node):
        self.generic_visit(node)
        self.bind(node.name)

    def visit_MatchStar(self, node):
        self.bind(node.name)

    def visit_MatchMapping(self, node):
        self.generic_visit(node)
        self.bind(node.rest)


def assigned_names(source):
    """The names the block `source` binds at its own level, in order of
    appearance, as a tuple; () when the source does not parse (running it
    will say why)."""
    names = _cache.get(source)
    if names is None:
        try:
            tree = ast.parse(source)
        except (SyntaxError, ValueError):
            return ()
        binder = _Binder()
        binder.visit(tree)
        names = tuple(binder.names)
        if len(_cache) >= _CACHE_SIZE:
            _cache.clear()
        _cache[source] = names
    return names
