# What the native library requires of the helper namespace __R__: every
# name, the shape classes with their type names, bases and methods, and the
# dict formats.  voc_check_contract(optional, helper_names) returns a list
# of problems; `optional` says whether numpy, pandas, scipy, cvxopt and nltk
# can be used, `helper_names` is the library's table of helpers
# ("__R__.to_r", ...).


def voc_check_contract(optional, helper_names):
    problems = []

    def check(ok, what):
        if not ok:
            problems.append(what)

    def attempt(what, fn):
        try:
            return fn()
        except Exception as e:  # a broken helper is a finding, not a crash
            problems.append("%s raised %s: %s" % (what, type(e).__name__, e))
            return None

    R = __R__
    suffixes = {"bool": 10, "int": 12, "long": 13, "float": 14,
                "string": 16, "unicode": 16}
    # The library's table of helpers, and the registry it keeps objects in.
    names = ["namespace"] + [n[len("__R__."):] for n in helper_names]
    for name in names:
        check(hasattr(R, name), "__R__ lacks %s" % name)
        if name != "namespace" and hasattr(R, name):
            check(callable(getattr(R, name)), "__R__.%s is not callable" % name)
    missing = [n for n in names if not hasattr(R, n)]
    if missing:
        return problems

    check(type(R.namespace) is dict, "namespace is not a dict")

    def shape(obj, type_name, base):
        # True when obj is of the shape class, so its methods can be tried
        if obj is None:
            return False
        named = type(obj).__name__ == type_name
        check(named, "%r has type name %s, not %s" % (obj, type(obj).__name__, type_name))
        check(isinstance(obj, base), "%s does not derive from %s" % (type_name, base.__name__))
        return named

    # typed vectors, lists and tuples
    for t, code in suffixes.items():
        value = {"bool": True, "int": 1, "long": 2, "float": 1.5,
                 "string": "s", "unicode": "u"}[t]
        v = attempt("vec_" + t, lambda: getattr(R, "vec_" + t)([value, None], ["a", "b"]))
        if shape(v, "Vantorq.vector", list):
            check(v._r_type() == code, "vec_%s _r_type %r" % (t, v._r_type()))
            check(v._has_names() is True, "vec_%s with names: _has_names false" % t)
            check(list(v) == [value, None], "vec_%s values %r" % (t, list(v)))
        v = attempt("vec_" + t, lambda: getattr(R, "vec_" + t)([value], None))
        if v is not None:
            check(not v._has_names(), "vec_%s without names: _has_names true" % t)
        tl = attempt("tlist_" + t, lambda: getattr(R, "tlist_" + t)([value]))
        if shape(tl, "Vantorq.tlist", list):
            check(tl._r_type() == code, "tlist_%s _r_type %r" % (t, tl._r_type()))
        tt = attempt("ttuple_" + t, lambda: getattr(R, "ttuple_" + t)([value]))
        if shape(tt, "Vantorq.ttuple", tuple):
            check(tt._r_type() == code, "ttuple_%s _r_type %r" % (t, tt._r_type()))
            check(tuple(tt) == (value,), "ttuple_%s values %r" % (t, tuple(tt)))

    # matrices: values by column
    m = attempt("matrix_int", lambda: R.matrix_int([1, 2, 3, 4, 5, 6], (2, 3), None))
    if shape(m, "Vantorq.matrix", list):
        d = m.to_r()
        check(list(d) == ["data", "nrow", "ncol", "dimnames"], "matrix.to_r keys %r" % list(d))
        check(type(d["data"]).__name__ == "Vantorq.tlist", "matrix.to_r data is not a tlist")
        check(list(d["data"]) == [1, 2, 3, 4, 5, 6], "matrix data not by column")
        check((d["nrow"], d["ncol"], d["dimnames"]) == (2, 3, None), "matrix shape %r" % (d,))
        check(m.to_list_of_list() == [[1, 3, 5], [2, 4, 6]], "to_list_of_list %r" % m.to_list_of_list())
    m = attempt("matrix_float dimnames",
                lambda: R.matrix_float([1.0, 2.0], (1, 2), [["r"], ["a", "b"]]))
    if m is not None:
        dn = m.to_r()["dimnames"]
        check([list(x) for x in dn] == [["r"], ["a", "b"]], "matrix dimnames %r" % (dn,))
        check(all(x._r_type() == 16 for x in dn), "dimnames are not string tlists")
    ml = attempt("matrix_list", lambda: R.matrix_list([[1], "a"], (1, 2), None))
    if shape(ml, "Vantorq.matrix", list):
        check(type(ml.to_r()["data"]) is list, "matrix_list data is not a plain list")

    # arrays: values by row
    a = attempt("new_array", lambda: R.new_array([1, 2, 3, 4, 5, 6, 7, 8], (2, 2, 2), None, 13))
    if shape(a, "Vantorq.array", list):
        check(hasattr(a, "to_numpy"), "array without to_numpy")
        attempt("array.to_r", a.to_r)

    # data frames
    df = attempt("new_data_frame",
                 lambda: R.new_data_frame({"x": R.tlist_int([1, 2]), "y": R.tlist_unicode(["a", "b"])},
                                          None, ["x", "y"], None))
    if shape(df, "Vantorq.data_frame", dict):
        d = attempt("data_frame.to_r", df.to_r)
        if d is not None:
            check(list(d) == ["data", "rownames", "colnames"], "data_frame.to_r keys %r" % list(d))
            check(list(d["colnames"]) == ["x", "y"], "colnames %r" % (d["colnames"],))
            check(d["rownames"] is None, "automatic row names are not None")
        p = attempt("to_pandas", df.to_pandas)
        if optional:
            check(type(p).__name__ == "DataFrame", "to_pandas gave %r" % (p,))
        else:
            check(p is None, "to_pandas without pandas gave %r" % (p,))

    # trees
    tree = attempt("new_tree", lambda: R.new_tree({"value": "S", "children": ["a", {"value": "NP", "children": ["b"]}]}))
    if shape(tree, "Vantorq.Tree", dict):
        check(list(tree) == ["value", "children"], "tree keys %r" % list(tree))
        check(type(tree["children"][1]).__name__ == "Vantorq.Tree", "nested child is not a tree")
        check(hasattr(tree, "to_nltk_tree"), "tree without to_nltk_tree")

    # simple triplet matrices
    stm = attempt("simple_triplet_matrix_from_dict",
                  lambda: R.simple_triplet_matrix_from_dict(
                      {"i": [1, 2], "j": [1, 3], "v": [1.5, 2.5], "nrow": 2, "ncol": 3,
                       "dimnames": None}))
    if shape(stm, "Vantorq.simple_triplet_matrix", dict):
        d = stm.to_r()
        check(list(d) == ["i", "j", "v", "nrow", "ncol", "dimnames"], "stm.to_r keys %r" % list(d))
        for method in ("to_cvxopt_sparse_matrix", "to_bsr", "to_coo", "to_csc", "to_csr",
                       "to_dia", "to_dok", "to_lil"):
            check(callable(getattr(stm, method, None)), "stm lacks %s" % method)
            if optional:
                attempt("stm." + method, getattr(stm, method))

    # error objects
    e = R.Vantorq_Error()
    shape(e, "Vantorq.error", object)
    e.message, e.domain, e.error_type = "m", "d", "t"
    d = attempt("error.to_r", e.to_r)
    check(d == {"message": "m", "domain": "d", "error_type": "t"}, "error.to_r %r" % (d,))

    # classification and typecasting
    check(type(R.get_container_type([1])) is int, "get_container_type does not give an int")
    check(R.to_r(5, True) == 5, "to_r(5) is not 5")

    if optional:
        import numpy as np
        import scipy.sparse as sparse
        import pandas as pd
        import cvxopt
        from nltk.tree import Tree
        arr = attempt("numpy_array", lambda: R.numpy_array(R.tlist_float([1.0, 2.0])))
        check(isinstance(arr, np.ndarray), "numpy_array gave %r" % (arr,))
        mat = R.matrix_float([1.0, 2.0, 3.0, 4.0], (2, 2), None)
        check(isinstance(attempt("matrix_to_numpy", lambda: R.matrix_to_numpy(mat)), np.ndarray),
              "matrix_to_numpy")
        check(type(attempt("matrix_to_cvxopt", lambda: R.matrix_to_cvxopt(mat))).__name__ == "matrix",
              "matrix_to_cvxopt")
        tl = attempt("numpy_vector_to_tlist", lambda: R.numpy_vector_to_tlist(np.array([1, 2]), 140))
        check(type(tl).__name__ == "Vantorq.tlist", "numpy_vector_to_tlist gave %r" % (tl,))
        d = attempt("numpy_array_to_tlist", lambda: R.numpy_array_to_tlist(np.zeros((2, 2, 2)), 310))
        check(isinstance(d, dict) and list(d) == ["values", "dim"], "numpy_array_to_tlist %r" % (d,))
        d = attempt("numpy_matrix_to_dict", lambda: R.numpy_matrix_to_dict(np.array([[1, 2], [3, 4]])))
        check(type(d) is dict and list(d) == ["data", "nrow", "ncol", "dimnames"]
              and list(d["data"]) == [1, 2, 3, 4], "numpy_matrix_to_dict %r" % (d,))
        d = attempt("cvxopt_matrix_to_dict", lambda: R.cvxopt_matrix_to_dict(cvxopt.matrix([1.0, 2.0], (1, 2))))
        check(type(d) is dict and list(d) == ["data", "nrow", "ncol", "dimnames"], "cvxopt_matrix_to_dict %r" % (d,))
        sp = cvxopt.spmatrix([1.0], [0], [1], (2, 2))
        d = attempt("cvxopt_sparse_matrix_to_dict", lambda: R.cvxopt_sparse_matrix_to_dict(sp))
        check(isinstance(d, dict) and list(d) == ["i", "j", "v", "nrow", "ncol", "dimnames"]
              and list(d["i"]) == [1] and list(d["j"]) == [2], "cvxopt_sparse_matrix_to_dict %r" % (d,))
        d = attempt("scipy_sparse_matrix_to_dict",
                    lambda: R.scipy_sparse_matrix_to_dict(sparse.csr_matrix(np.array([[0, 1], [2, 0]]))))
        check(isinstance(d, dict) and list(d) == ["i", "j", "v", "nrow", "ncol", "dimnames"],
              "scipy_sparse_matrix_to_dict %r" % (d,))
        d = attempt("pandas_data_frame_to_list", lambda: R.pandas_data_frame_to_list(pd.DataFrame({"a": [1, 2]})))
        check(isinstance(d, dict) and list(d) == ["data", "rownames", "colnames"],
              "pandas_data_frame_to_list %r" % (d,))
        d = attempt("nltk_tree_to_dict", lambda: R.nltk_tree_to_dict(Tree("S", ["a", Tree("NP", ["b"])])))
        check(isinstance(d, dict) and list(d) == ["value", "children"] and d["value"] == "S"
              and type(d["children"][1]).__name__ == "Vantorq.Tree", "nltk_tree_to_dict %r" % (d,))
        if tree is not None and hasattr(tree, "to_nltk_tree"):
            check(type(attempt("to_nltk_tree", tree.to_nltk_tree)).__name__ == "Tree", "to_nltk_tree")
        if a is not None and hasattr(a, "to_numpy"):
            check(isinstance(attempt("to_numpy", a.to_numpy), np.ndarray), "array.to_numpy")
    return problems
