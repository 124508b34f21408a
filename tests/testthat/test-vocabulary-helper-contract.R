# The helper namespace __R__ offers every name, shape class and method the
# native library relies on, with and without the optional libraries.

# Every test here needs the test Python.
skip_if_no_python()

# The library's table of helpers as a Python list.
helper_names_py <- function(names) sprintf("[%s]", paste0("'", names, "'", collapse = ", "))

contract_problems <- function(optional) {
  names <- call_entry("Test_helper_names")
  vq_run(paste(readLines(test_path("vocabulary_contract.py")), collapse = "\n"))
  vq_run(sprintf("voc_problems = voc_check_contract(%s, %s)", if (optional) "True" else "False",
                 helper_names_py(names)))
  voc_py_str("'\\n'.join(voc_problems)")
}

test_that("the library's table names every helper once", {
  names <- call_entry("Test_helper_names")
  expect_false(anyDuplicated(names) > 0)
  expect_true(all(startsWith(names, "__R__.")))
  expect_true(all(c("__R__.to_r", "__R__.Vantorq_Error", "__R__.get_container_type") %in% names))
})

test_that("every contract name works, with numpy, pandas, scipy, cvxopt and nltk present", {
  skip_without_python_modules(c("numpy", "pandas", "scipy", "cvxopt", "nltk"))
  expect_identical(contract_problems(TRUE), "")
})

test_that("the shape classes carry their exact type names at the C level", {
  skip_without_test_entries()
  cases <- c(
    "__R__.vec_int([1], None)" = "Vantorq.vector",
    "__R__.tlist_float([1.0])" = "Vantorq.tlist",
    "__R__.ttuple_bool([True])" = "Vantorq.ttuple",
    "__R__.matrix_int([1], (1, 1), None)" = "Vantorq.matrix",
    "__R__.new_array([1], (1,), None, 13)" = "Vantorq.array",
    "__R__.simple_triplet_matrix_from_dict({'i': [1], 'j': [1], 'v': [1.0], 'nrow': 1, 'ncol': 1})" =
      "Vantorq.simple_triplet_matrix",
    "__R__.new_data_frame({'a': [1]}, None, ['a'], None)" = "Vantorq.data_frame",
    "__R__.new_tree({'value': 'S', 'children': []})" = "Vantorq.Tree",
    "__R__.Vantorq_Error()" = "Vantorq.error"
  )
  for (expr in names(cases)) {
    expect_identical(voc_call("Test_py_get_py_obj", expr)$type, cases[[expr]], info = expr)
  }
})

test_that("__R__ works without numpy, pandas, scipy, cvxopt and nltk", {
  skip_without_test_entries()
  hidden <- tempfile("voc_hidden_")
  dir.create(file.path(hidden, "scipy"), recursive = TRUE)
  stub <- "raise ImportError('hidden for this test')"
  for (f in c("numpy.py", "pandas.py", "cvxopt.py", "nltk.py", file.path("scipy", "__init__.py")))
    writeLines(stub, file.path(hidden, f))
  on.exit(unlink(hidden, recursive = TRUE))

  res <- voc_child(function(contract) {
    library(Vantorq)
    vq_connect(numpy = TRUE, scipy = TRUE, nltk = TRUE)
    show <- function(expr) paste(utils::capture.output(
      vq_run(sprintf("print(str(%s))", expr))), collapse = "\n")
    vq_run(paste(
      "voc_hidden = []",
      "for m in ('numpy', 'pandas', 'scipy.sparse', 'cvxopt', 'nltk.tree'):",
      "    try:",
      "        __import__(m)",
      "    except ImportError:",
      "        voc_hidden.append(m)",
      sep = "\n"))
    vq_run(paste(readLines(contract), collapse = "\n"))
    names <- .Call("Test_helper_names", PACKAGE = "Vantorq")
    vq_run(sprintf("voc_problems = voc_check_contract(False, [%s])",
                   paste0("'", names, "'", collapse = ", ")))
    handle <- .Call("Test_py_get_py_obj", "__R__.new_data_frame({'a': [1]}, None, ['a'], None)",
                    PACKAGE = "Vantorq")
    list(hidden = show("len(voc_hidden)"),
         problems = show("'\\n'.join(voc_problems)"),
         to_pandas = show(sprintf("__R__.namespace[%d].to_pandas() is None", handle$id)),
         call = .Call("Test_python_call", "__R__.tlist_int", "([1, 2],)", NULL,
                      PACKAGE = "Vantorq")$type)
  }, env = c(PYTHONPATH = hidden), args = list(contract = normalizePath(test_path("vocabulary_contract.py"))))

  expect_identical(res$hidden, "5")
  expect_identical(res$problems, "")
  expect_identical(res$to_pandas, "True")
  expect_identical(res$call, "Vantorq.tlist")
})
