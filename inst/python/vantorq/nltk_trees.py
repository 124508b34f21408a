"""Trees: Vantorq.Tree values from R's components, nltk trees from
Vantorq.Tree values, and back.

nltk trees are recognised without importing nltk; nltk itself is imported
only to build one.
"""

from . import conversions
from .inference import as_list
from .records import Tree

_tree_type_cache = {}


def is_nltk_tree_type(t):
    """Whether t derives from a class named Tree defined in an nltk module
    (Tree, ParentedTree, ...)."""
    found = _tree_type_cache.get(t)
    if found is None:
        found = any(base.__name__ == "Tree"
                    and (base.__module__ or "").startswith("nltk")
                    for base in t.__mro__)
        _tree_type_cache[t] = found
    return found


def tree_to_nltk(tree):
    """The nltk.tree.Tree for a Vantorq.Tree."""
    from nltk.tree import Tree as NltkTree
    children = [tree_to_nltk(child) if isinstance(child, Tree) else child
                for child in tree["children"]]
    return NltkTree(tree["value"], children)


def _leaf(child):
    return child if isinstance(child, str) else str(child)


def tree_from_nltk(tree):
    """The Vantorq.Tree for an nltk tree: labels and leaves as str."""
    node = Tree()
    node["value"] = str(tree.label())
    node["children"] = [tree_from_nltk(c)
                        if is_nltk_tree_type(type(c)) else _leaf(c)
                        for c in tree]
    return node


def nltk_tree_to_dict(tree):
    node = tree_from_nltk(tree)
    return {"value": node["value"], "children": node["children"]}


def _tree_child(child):
    if isinstance(child, Tree):
        return child
    if is_nltk_tree_type(type(child)):
        return tree_from_nltk(child)
    if isinstance(child, dict) and "value" in child:
        return new_tree(child)
    if isinstance(child, bytes):
        return child.decode("utf-8")
    if isinstance(child, (list, tuple)) and len(child) == 1:
        return _tree_child(child[0])
    return _leaf(child)


def new_tree(components):
    value = components.get("value")
    if isinstance(value, (list, tuple)) and len(value) == 1:
        value = value[0]
    children = components.get("children")
    if children is None:
        children = []
    elif isinstance(children, (str, bytes, dict)):
        children = [children]
    tree = Tree()
    tree["value"] = value
    tree["children"] = [_tree_child(c) for c in as_list(children)]
    return tree


conversions.register("nltk", tree_to_nltk)
