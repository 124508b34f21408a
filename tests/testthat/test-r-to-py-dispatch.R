# Every test here needs the test Python.
skip_if_no_python()

stm <- structure(list(i = c(1L, 2L), j = c(1L, 3L), v = c(1.5, 2), nrow = 2L, ncol = 3L, dimnames = NULL),
                 class = "simple_triplet_matrix")
tree <- structure(list(value = "S", children = list("a", structure(list(value = "NP", children = list("b")),
                                                                  class = "Tree"))), class = "Tree")
hinted <- function(x, ...) structure(x, comment = c(...))

test_that("each container code yields its Python object", {
  skip_without_python_modules(c("numpy", "pandas", "scipy", "cvxopt", "nltk"))
  m <- matrix(1:4, 2)
  cases <- list(
    list(NULL, "r is None"),
    list(2.5, "type(r) is float and r == 2.5"),
    list(hinted(2.5, "vector"), "type(r).__name__ == 'Vantorq.vector' and list(r) == [2.5] and r.names is None"),
    list(c(a = 1, b = 2, c = 3),
         "type(r).__name__ == 'Vantorq.vector' and list(r) == [1.0, 2.0, 3.0] and list(r.names) == ['a', 'b', 'c']"),
    list(factor(c("b", "a")), "type(r).__name__ == 'Vantorq.vector' and list(r) == ['b', 'a'] and r._r_type() == 16"),
    list(hinted(1:3, "tlist"), "type(r).__name__ == 'Vantorq.tlist' and list(r) == [1, 2, 3] and r._r_type() == 13"),
    list(hinted(c(TRUE, FALSE), "ttuple"),
         "type(r).__name__ == 'Vantorq.ttuple' and tuple(r) == (True, False) and r._r_type() == 10"),
    list(hinted(c(1.5, 2), "numpy"), "type(r).__name__ == 'ndarray' and r.ndim == 1 and r.tolist() == [1.5, 2.0]"),
    list(hinted(c(x = 1L, y = 2L), "list"), "type(r) is list and r == [1, 2]"),
    list(hinted(c("p", "q"), "tuple"), "type(r) is tuple and r == ('p', 'q')"),
    list(hinted(c(1, 2), "list", "tuple"), "type(r) is list"),
    list(list(1L, "a", NULL, list(2)), "type(r) is list and r == [1, 'a', None, [2.0]]"),
    list(hinted(list(1, "a"), "tuple"), "type(r) is tuple and r == (1.0, 'a')"),
    list(list(a = 1, b = "x"), "type(r) is dict and list(r.items()) == [('a', 1.0), ('b', 'x')]"),
    list(hinted(list(a = 1), "tuple"), "type(r) is dict and r == {'a': 1.0}"),
    list(m, "type(r).__name__ == 'Vantorq.matrix' and list(r) == [1, 2, 3, 4] and (r.nrow, r.ncol) == (2, 2)"),
    list(hinted(m, "list"), "r == [[1, 3], [2, 4]]"),
    list(hinted(m, "numpy"), "type(r).__name__ == 'ndarray' and r.tolist() == [[1, 3], [2, 4]]"),
    list(hinted(m, "cvxopt"), "type(r).__module__ == 'cvxopt.base' and type(r).__name__ == 'matrix' and list(r) == [1.0, 2.0, 3.0, 4.0] and r.size == (2, 2)"),
    list(array(1:6, c(1, 2, 3)), "type(r).__name__ == 'Vantorq.array' and r.dim == (1, 2, 3) and list(r) == [1, 3, 5, 2, 4, 6]"),
    list(hinted(array(1:6, c(1, 2, 3)), "numpy"), "type(r).__name__ == 'ndarray' and r.tolist() == [[[1, 3, 5], [2, 4, 6]]]"),
    list(tree, "type(r).__name__ == 'Tree' and str(r) == '(S a (NP b))'"),
    list(stm, "type(r).__name__ == 'Vantorq.simple_triplet_matrix' and list(r['i']) == [1, 2] and r['nrow'] == 2"),
    list(hinted(stm, "scicsr"), "type(r).__name__ == 'csr_matrix' and r.toarray().tolist() == [[1.5, 0, 0], [0, 0, 2]]"),
    list(hinted(stm, "scicsr", "cvxopt"), "type(r).__name__ == 'spmatrix'"),
    list(data.frame(a = 1:2), "type(r).__name__ == 'Vantorq.data_frame' and list(r['a']) == [1, 2]"),
    list(hinted(data.frame(a = 1:2), "pandas"), "type(r).__name__ == 'DataFrame' and r['a'].tolist() == [1, 2]")
  )
  for (case in cases) {
    r2py(case[[1]])
    expect_py(case[[2]])
  }
  # Values without a Python form are errors naming their class, not None.
  nothing <- list(list(new.env(), "'environment'"),
                  list(quote(sym), "'name'"), list(quote(f(x)), "'call'"))
  for (case in nothing) expect_error(r2py(case[[1]]), case[[2]], fixed = TRUE)
})

test_that("the vector-to-list option turns every plain vector into a list", {
  with_flag("vec_to_list", 2, {
    r2py(1.5)
    expect_py("r == [1.5]")
    r2py(hinted(c(a = 1L, b = 2L), "numpy"))
    expect_py("r == [1, 2]")
    r2py(matrix(1:2, 1))  # matrices are not plain vectors
    expect_py("type(r).__name__ == 'Vantorq.matrix'")
  })
})

test_that("vector shapes without an element type raise their shape's error", {
  cases <- list(
    list(as.raw(1:2), "ValueError: in r_to_py_vector expected vector got something else!"),
    list(hinted(as.raw(1:2), "list"), "ValueError: in r_to_py_vector expected vector got something else!"),
    list(hinted(as.raw(1:2), "tlist"), "ValueError: in r_to_py_tlist expected vector got something else!"),
    list(hinted(as.raw(1:2), "numpy"), "ValueError: in r_to_py_tlist expected vector got something else!"),
    list(hinted(as.raw(1:2), "ttuple"), "ValueError: in r_to_py_ttuple expected vector got something else!"),
    list(c(1i, 2i), "ValueError: the transformation of objects of type complex is not implemented yet!"),
    list(hinted(c(1i, 2i), "list"), "ValueError: the transformation of objects of type complex is not implemented yet!"),
    list(list(1, list(2, as.raw(1:3))), "ValueError: in r_to_py_vector expected vector got something else!")
  )
  for (case in cases) expect_error(r2py(case[[1]]), case[[2]], fixed = TRUE, info = deparse(case[[1]]))
})

test_that("a Vantorq_Object converts to the very object it names", {
  vq_run("held = {'k': [1, 2], 'o': type('O', (), {'attr': 5})()}")
  real <- vq_eval("held", convert = FALSE)
  at <- function(suffix = "") sprintf("__R__.namespace[%d]%s", Vantorq:::vq_id(real), suffix)
  session <- get(".session", envir = real)
  by_binding <- new.env()
  assign(".name", at(), envir = by_binding)
  assign(".session", session, envir = by_binding)
  class(by_binding) <- "Vantorq_Object"
  r2py(by_binding)
  expect_py("r is held")
  ns <- new.env()
  assign(".name", at(), envir = ns)
  assign(".session", session, envir = ns)
  class(ns) <- c("Vantorq_Object_dict", "other")
  r2py(list(first = ns))
  expect_py("r['first'] is held")
  # Items by string or integer key, and attributes, in any order.
  parts <- list(c("['k']", "r is held['k']"), c('["k"][1]', "r == 2"), c("['k'][-1]", "r == 2"),
                c("['o'].attr", "r == 5"), c("['o'].__class__.__name__", "r == 'O'"))
  for (p in parts) {
    r2py(structure(list(), class = "Vantorq_Object", name = at(p[[1]]), session = session))
    expect_py(p[[2]])
  }

  nowhere <- structure(list(), class = "Vantorq_Object", session = session)
  expect_error(r2py(nowhere), "Vantorq object is not valid!", fixed = TRUE)
  missing <- structure(list(), class = "Vantorq_Object", name = "__R__.namespace[2147483647]",
                       session = session)
  expect_error(r2py(missing), "'__R__.namespace[2147483647]' could not be found!", fixed = TRUE)
  no_key <- structure(list(), class = "Vantorq_Object", name = at("['nope']"), session = session)
  expect_error(r2py(no_key), "could not be found!", fixed = TRUE)
})

test_that("a location that is not an id with attributes and literal keys is refused unevaluated", {
  marker <- tempfile("location-")
  session <- get(".session", envir = vq_eval("object()", convert = FALSE))
  id <- Vantorq:::vq_id(vq_eval("{'k': 1}", convert = FALSE))
  run <- sprintf("__import__('os').system('touch %s')", marker)
  texts <- c(run, "held", "__R__.namespace", sprintf("__R__.namespace[%d].keys()", id),
             sprintf("__R__.namespace[%d][%s]", id, run), sprintf("__R__.namespace[0] or %s", run),
             sprintf("__R__.namespace[%d]['k' + open('%s', 'w').name]", id, marker),
             sprintf("__R__.namespace[%d] ", id), sprintf("__R__.namespace[-%d]", id),
             sprintf("__R__.namespace[%d]['k']['a'", id), sprintf("__R__.namespace[%d].1a", id))
  for (text in texts) {
    x <- structure(list(), class = "Vantorq_Object", name = text, session = session)
    expect_error(r2py(x), "is not one that Vantorq writes", fixed = TRUE, info = text)
    expect_false(file.exists(marker), info = text)
  }
  # Through the R interface too: an argument of a call.
  x <- structure(list(), class = "Vantorq_Object", name = run, session = session)
  expect_error(vq_call("print", x), "is not one that Vantorq writes", fixed = TRUE)
  # Without this session's pointer it is refused before its text is read.
  for (s in list(NULL, methods::new("externalptr"), "session")) {
    x <- structure(list(), class = "Vantorq_Object", name = run, session = s)
    expect_error(vq_call("print", x), "belongs to another session", fixed = TRUE)
  }
  expect_false(file.exists(marker))
})

test_that("helper calls are made with the values, names and element code", {
  skip_without_python_modules("numpy")
  record_helpers(c("vec_float", "vec_unicode", "tlist_bool", "ttuple_string", "numpy_array"), {
    r2py(c(a = 1, b = 2))
    r2py(c(1, 2))
    with_flag("character_to_py_unicode", 0, r2py(factor(c("u", "v"))))
    r2py(hinted(c(TRUE, NA), "numpy"))
    r2py(hinted(c("s", NA), "ttuple", "string"))
  })
  expect_identical(py_repr("[(n, [list(x) if isinstance(x, list) else x for x in a]) for n, a in _calls]"),
                   paste0("[('vec_float', [[1.0, 2.0], ['a', 'b']]), ('vec_float', [[1.0, 2.0], None]), ",
                          "('vec_unicode', [[b'u', b'v'], None]), ('tlist_bool', [[True, None]]), ('numpy_array', [[True, None]]), ",
                          "('ttuple_string', [[b's', None]])]"))
  # The typed list reached numpy_array already built by tlist_bool.
  expect_py("type(_calls[4][1][0]).__name__ == 'Vantorq.tlist'", "_calls")
})

test_that("long vectors become the builders' typed lists, whether the builders are the package's or not", {
  # The package's own builders are handed an empty list and the items are
  # moved into their result; any other builder is handed the whole list.
  x <- c(a = "s", b = NA, setNames(sprintf("v%d", 1:200), sprintf("n%d", 1:200)))
  i <- c(1:150, NA)
  check <- function(refs) {
    r2py(x)
    expect_py("type(r).__name__ == 'Vantorq.vector' and r.code == 17 and len(r) == 202")
    expect_identical(vq_eval("r"), x)
    expect_identical(vq_eval("list(r.names)"), names(x))
    # (A recording builder's list holds the items too.)
    expect_py(sprintf("r[1] is None and r[201] == 'v200' and sys.getrefcount(r[201]) == %d", refs))
    r2py(hinted(i, "tlist"))
    expect_py("type(r).__name__ == 'Vantorq.tlist' and list(r) == list(range(1, 151)) + [None]")
  }
  vq_run("import sys")
  check(2L)
  record_helpers(c("vec_unicode", "tlist_long"), check(3L))
  expect_py("[(n, len(a[0])) for n, a in _calls] == [('vec_unicode', 202), ('tlist_long', 151)]", "_calls")
})

test_that("a helper that fails or is missing raises an R error naming it", {
  e <- with_helper("vec_float", "lambda values, names: 1 / 0", error_of(r2py(c(1, 2))))
  expect_s3_class(e, "vantorq_python_error")
  expect_identical(e$type, "ZeroDivisionError")
  expect_match(conditionMessage(e), "^__R__.vec_float failed: ZeroDivisionError: division by zero")

  # A missing helper is found missing when the table is resolved.
  expect_error(with_helper("tlist_long", NULL, NULL), "'__R__.tlist_long' could not be found!",
               fixed = TRUE)

  vq_run("class _NoNumpy(object):\n    def to_numpy(self):\n        raise ImportError('no numpy here')")
  e <- with_helper("new_array", "lambda *args: _NoNumpy()", error_of(r2py(hinted(array(1:3, 3), "numpy"))))
  expect_identical(e$type, "ImportError")
  expect_match(conditionMessage(e), "^in method to_numpy\\(\\): ImportError: no numpy here")

  vq_run("class _NoPandas(object):\n    def to_pandas(self):\n        return None")
  expect_error(with_helper("new_data_frame", "lambda *args: _NoPandas()", r2py(hinted(data.frame(a = 1), "pandas"))),
               "counldn't find 'pandas' please make sure 'pandas' is installed!", fixed = TRUE)
  # The helpers are back in place.
  r2py(c(1, 2))
  expect_py("type(r).__name__ == 'Vantorq.vector'")
})
