# Values left unprotected from R's garbage collector: one value of every
# shape converted both ways under gctorture(TRUE), where every allocation
# runs a full collection, so an R value the library forgot to protect is
# collected at once and the result (or the process) shows it.  Very slow:
# runs only with VANTORQ_GCTORTURE=1 (make check-gctorture).

skip_unless_gctorture <- function() {
  skip_if(!nzchar(Sys.getenv("VANTORQ_GCTORTURE")), "set VANTORQ_GCTORTURE=1 (make check-gctorture)")
}

# `f()` once normally and once under gctorture; the two results must be
# identical.
under_torture <- function(f) {
  # A value without a Python form fails alike in both runs.
  g <- f
  f <- function() tryCatch(g(), error = function(e) list(error = conditionMessage(e)))
  plain <- f()
  gctorture(TRUE)
  on.exit(gctorture(FALSE))
  tortured <- f()
  gctorture(FALSE)
  list(plain = plain, tortured = tortured)
}

# R values of every shape the R-to-Python conversion knows.
torture_r_values <- function() {
  m <- matrix(c(1.5, NA, 3, 4), 2, dimnames = list(c("r1", "r2"), c("a", "b")))
  df <- data.frame(i = c(1L, NA), d = c(0.5, NaN), s = c("x", NA), b = c(TRUE, NA),
                   f = factor(c("u", "v")), stringsAsFactors = FALSE, row.names = c("p", "q"))
  df$l <- list(1, "a")
  df$m <- matrix(1:4, 2)
  stm <- structure(list(i = c(1L, 2L), j = c(1L, 3L), v = c(1.5, 2.5), nrow = 2L, ncol = 3L,
                        dimnames = NULL), class = "simple_triplet_matrix")
  tree <- structure(list(value = "S", children = list("a", structure(list(value = "NP", children = list("b")),
                                                                      class = "Tree"))), class = "Tree")
  list(
    null = NULL, true = TRUE, na = NA, int = 7L, dbl = 2.5, dbl_na = NA_real_, chr = "\u00e9t\u00e9",
    lgl_vec = c(TRUE, NA, FALSE), int_vec = c(a = 1L, b = NA), dbl_vec = c(1, NaN, Inf),
    chr_vec = c("a", NA, "\u65e5"), empty = character(0), factor = factor(c("lo", NA, "hi")),
    matrix = m, int_matrix = matrix(1:6, 2), chr_matrix = matrix(c("a", "b"), 1),
    lgl_matrix = matrix(c(TRUE, NA), 2), array = array(1:24, c(2, 3, 4)),
    data_frame = df, one_row = data.frame(a = 1L, b = "x"), no_rows = data.frame(a = integer(0)),
    list = list(1, "a", NULL, list(TRUE)), named = list(a = 1:3, b = list(c = "d"), e = NULL),
    nested = list(list(list(list(1:2)))), env = new.env(), fun = function(x) x,
    numpy_vector = as_numpy(c(1.5, 2.5)), numpy_matrix = as_numpy(matrix(1:4, 2)),
    numpy_array = as_numpy(array(1:8, c(2, 2, 2))), tuple = as_tuple(list(1, "a")),
    tuple_vec = as_tuple(1:3), tlist = vq_hint(c(1, 2), "tlist"), ttuple = vq_hint(c("a", "b"), "ttuple"),
    list_hint = vq_hint(1:3, "list"), matrix_rows = vq_hint(matrix(1:4, 2), "list"),
    pandas = as_pandas(data.frame(a = 1:2, b = c("x", "y"))), cvxopt = vq_hint(matrix(c(1, 2), 1), "cvxopt"),
    slam = stm, scipy = vq_hint(stm, "scicsr"), cvxopt_sparse = vq_hint(stm, "cvxopt"),
    tree = tree)
}

# Python expressions of every shape the Python-to-R conversion knows.
torture_py_values <- c(
  "None", "True", "7", "2.5", "float('nan')", "'\\u00e9t\\u00e9'", "b'bytes'", "2**40",
  "[1, None, 3]", "[1.5, 2.5]", "['a', None]", "[True, False]", "[1, 'a', None, [2, 3]]", "[]", "()",
  "(1, 2)", "('a', 1)", "{'a': 1, 'b': [1, 2], 'c': None}", "{1: 'x'}", "{}",
  "[[1, 2], [3, [4, {'k': (5, 6)}]]]",
  "__import__('numpy').array(5)", "__import__('numpy').arange(4)", "__import__('numpy').array([1.5, float('nan')])",
  "__import__('numpy').array(['a', 'b'])", "__import__('numpy').array([True, False])",
  "__import__('numpy').arange(6).reshape(2, 3)", "__import__('numpy').arange(24).reshape(2, 3, 4)",
  "__import__('numpy').float64(1.5)",
  "__import__('pandas').DataFrame({'a': [1, 2], 'b': ['x', None], 'c': [0.5, None]}, index=['p', 'q'])",
  "__import__('scipy.sparse', fromlist=['x']).csr_matrix(__import__('numpy').eye(3))",
  "__import__('scipy.sparse', fromlist=['x']).coo_matrix(__import__('numpy').eye(2))",
  "__import__('cvxopt').matrix([1.0, 2.0, 3.0, 4.0], (2, 2))",
  "__import__('cvxopt').spmatrix([1.0, 2.0], [0, 1], [0, 1])",
  "__import__('nltk').Tree('S', ['a', __import__('nltk').Tree('NP', ['b'])])",
  "__R__.vec_float([1.0, 2.0], ['x', 'y'])", "__R__.tlist_long([1, None])", "__R__.ttuple_unicode(['a'])",
  "__R__.matrix_int([1, 2, 3, 4], (2, 2))",
  "__R__.new_array([1, 2, 3, 4, 5, 6, 7, 8], (2, 2, 2), None, 13)",
  "__R__.new_data_frame({'a': __R__.tlist_long([1, 2])}, None, ['a'], None)",
  "__R__.new_tree({'value': 'S', 'children': ['a']})",
  "__R__.Vantorq_Error()", "object()", "len")

test_that("R values of every shape convert to Python and back under gctorture", {
  skip_unless_gctorture()
  connect_python()
  values <- torture_r_values()
  for (name in names(values)) {
    x <- values[[name]]
    res <- under_torture(function() {
      vq_set("torture_x", x)
      h <- vq_py(x)
      list(back = vq_get("torture_x", simplify = TRUE), raw = vq_get("torture_x", simplify = FALSE),
           via_handle = vq_to_r(h), repr = format(h))
    })
    expect_identical(res$tortured, res$plain, info = name)
  }
})

test_that("Python values of every shape convert to R and back under gctorture", {
  skip_unless_gctorture()
  connect_python()
  for (expr in torture_py_values) {
    res <- under_torture(function() {
      a <- suppressWarnings(vq_eval(expr))
      b <- suppressWarnings(vq_eval(expr, simplify = FALSE))
      h <- vq_eval(expr, convert = FALSE)
      vq_set("torture_back", a)
      list(a = if (inherits(a, "Vantorq_Object")) format(a) else a,
           b = if (inherits(b, "Vantorq_Object")) format(b) else b,
           h = format(h), back = vq_eval("repr(torture_back)"))
    })
    # Handles name their registry entry and reprs may show addresses,
    # both of which differ between the runs.
    strip <- function(r) rapply(r, function(s) gsub("__R__.namespace\\[[0-9]+\\]|0x[0-9a-f]+", "<id>", s),
                                classes = "character", how = "replace")
    expect_identical(strip(res$tortured), strip(res$plain), info = expr)
  }
})

test_that("calls, evaluation with errors and the handle registry work under gctorture", {
  skip_unless_gctorture()
  connect_python()
  res <- under_torture(function() {
    err <- tryCatch(vq_eval("1/0"), vantorq_python_error = function(e) conditionMessage(e))
    rec <- .Call("Vantorq_Run_String", "undefined_name_zz", 258L, 1L, 0L, 0L, 1L, 1L, PACKAGE = "Vantorq")
    d <- vq_eval("{'a': 1}", convert = FALSE)
    d["b"] <- list(1, "z")
    list(err = err, rec = rec, call = vq_call("sorted", list(3, 1, 2), reverse = TRUE),
         exec = vq_exec("tx = 1\nty = [tx, 'b']"), item = d["b"], names = names(d), len = length(d),
         checks = call_entry("vq_internal_checks", PACKAGE = "Vantorq"))
  })
  expect_identical(res$tortured, res$plain)
})

test_that("numpy arrays shared with R survive gctorture", {
  skip_without_test_entries()
  skip_unless_gctorture()
  connect_python()
  vq_run(c("import numpy as np", "torture_bytes = np.arange(600.0).tobytes()"))
  vq_set("torture_r", as_numpy(seq(0.5, 300, by = 0.5)))
  res <- under_torture(function() {
    values <- list(d = vq_eval("np.arange(600.0)"), i = vq_eval("np.arange(600, dtype=np.int32)"),
                   m = vq_eval("np.asfortranarray(np.ones((30, 20)))"),
                   b = vq_eval("np.frombuffer(torture_bytes)"), r = vq_eval("torture_r[1:]"),
                   call = vq_call("np.linspace", 0, 1, 700L))
    states <- vapply(values, function(x) .Call("vq_shared_state", x, PACKAGE = "Vantorq"), "")
    gc()
    copies <- lapply(values, function(x) { x[2] <- 0; x })
    raw <- lapply(values, function(x) unserialize(serialize(x, NULL)))
    back <- vq_call("lambda *a: [float(np.asarray(x, dtype=float).sum()) for x in a]",
                    values$d, values$m, values$b, simplify = TRUE)
    list(states = states, sums = vapply(values, sum, 0), copies = copies, raw = raw, back = back,
         values = values)
  })
  expect_identical(res$tortured, res$plain)
  expect_true(all(res$plain$states %in% c("numpy array", "R vector")))
})
