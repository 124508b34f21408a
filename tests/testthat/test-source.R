# vq_source(): a Python file's top-level names bound in R.

source_file <- function(lines) {
  path <- tempfile("source-", fileext = ".py")
  writeLines(lines, path)
  path
}

test_that("vq_source binds what the file bound at its top level, and nothing private or modular", {
  connect_python()
  vq_run("src_existing = [1]\nsrc_kept = 'untouched'")
  path <- source_file(c(
    "import os",
    "from os import path as src_path_module",
    "from os.path import join as src_join",
    "def src_twice(x):",
    "    return 2 * x",
    "class SrcPoint:",
    "    def __init__(self, x):",
    "        self.x = x",
    "src_values = [1, 2, 3]",
    "src_existing = src_existing      # rebound to the same object",
    "_src_private = 1",
    "for src_i in range(2):",
    "    pass",
    "def _src_set():",
    "    global src_from_function",
    "    src_from_function = 'set inside'",
    "_src_set()",
    "src_seen_file = __file__"))
  on.exit(unlink(path))
  e <- new.env()
  bound <- withVisible(vq_source(path, envir = e))
  expect_false(bound$visible)
  expect_setequal(bound$value, c("src_join", "src_twice", "SrcPoint", "src_values", "src_existing",
                                 "src_i", "src_from_function", "src_seen_file"))
  expect_setequal(ls(e), bound$value)
  expect_identical(e$src_twice(21L), 42L)
  expect_identical(e$SrcPoint(3L)$x, 3L)
  expect_true(is.function(e$src_join))
  expect_identical(e$src_values, 1:3)
  expect_identical(e$src_existing, 1L)
  expect_identical(e$src_from_function, "set inside")
  expect_identical(e$src_seen_file, normalizePath(path))
  # The names are globals of __main__ too; others are left alone.
  expect_identical(vq_get("src_twice(2)"), 4L)
  expect_false(exists("src_kept", envir = e, inherits = FALSE))
})

test_that("vq_source holds values with convert = FALSE and binds into the caller's frame by default", {
  connect_python()
  path <- source_file(c("src_held = {'a': 1}", "def src_f():", "    return [1, 2]"))
  on.exit(unlink(path))
  f <- function() {
    vq_source(path, convert = FALSE)
    list(held = src_held, f = src_f)
  }
  got <- f()
  expect_s3_class(got$held, "Vantorq_Object")
  expect_identical(vq_to_r(got$held), list(a = 1L))
  expect_true(is.function(got$f))
  expect_false(exists("src_held", envir = globalenv(), inherits = FALSE))
})

test_that("vq_source reports a missing file and a failing file as R errors", {
  connect_python()
  expect_error(vq_source(tempfile(fileext = ".py")), "no Python file")
  expect_error(vq_source(c("a", "b")), "single string")
  expect_error(vq_source(source_file("x = 1"), envir = list()), "environment")
  path <- source_file(c("src_before_error = 1", "raise ValueError('in the file')"))
  on.exit(unlink(path))
  e <- new.env()
  err <- tryCatch(vq_source(path, envir = e), error = function(e) e)
  expect_s3_class(err, "vantorq_python_error")
  expect_match(conditionMessage(err), "in the file")
  expect_identical(ls(e), character(0))
})
