# The library's own references bind to its own definitions: the API table's
# entries carry the names of Python's C functions, and a libpython in the
# process's global scope (loaded by another package, or by hand) must
# neither replace them nor hide them.

# Every entry of the API table, as src/binding/api_table.h lists them.
api_table_names <- function() {
  header <- test_path("..", "..", "src", "binding", "api_table.h")
  skip_if_not(file.exists(header), "the package sources are not at hand")
  lines <- readLines(header)
  names <- character(0)
  for (first in grep("^#define VQ_API_[A-Z_]+\\(X\\)", lines)) {
    last <- first
    while (grepl("\\\\[[:space:]]*$", lines[last])) last <- last + 1
    body <- paste(lines[first:last], collapse = " ")
    found <- regmatches(body, gregexpr("X\\(([A-Za-z0-9_]+),", body))[[1]]
    names <- c(names, sub("^X\\(([A-Za-z0-9_]+),$", "\\1", found))
  }
  names
}

test_that("every entry of the API table is exported under its own name", {
  names <- api_table_names()
  expect_gt(length(names), 100)
  expect_true(all(c("Py_IsInitialized", "PyErr_Occurred", "PyGILState_Ensure") %in% names))
  # getNativeSymbolInfo looks a name up in the package's library with dlsym.
  found <- vapply(names, function(n) {
    info <- tryCatch(getNativeSymbolInfo(n, PACKAGE = "Vantorq"), error = function(e) NULL)
    !is.null(info)
  }, NA)
  expect_identical(names(found)[!found], character(0))
  # The globals and the library's native functions stay exported too.
  for (n in c("PYTHON_MAJOR_VERSION", "PYTHON_API_VERSION", "py_hdll", "get_proc_addresses",
              "py_to_r", "r_to_py", "python_call"))
    expect_false(is.null(getNativeSymbolInfo(n, PACKAGE = "Vantorq")), label = n)
})

test_that("a libpython loaded into the global scope before the package leaves the table alone", {
  lib <- python_library()
  # The libpython goes in before the package is loaded, as a package that
  # embeds Python puts it there.
  res <- run_script(c(
    sprintf("dyn.load(%s, local = FALSE, now = TRUE)", deparse(lib)),
    "suppressPackageStartupMessages(library(Vantorq))",
    "vq_run('import sys\\nvq_parts = [sys.version_info[0], len(sys.modules) > 0]')",
    "stopifnot(identical(vq_eval('sum(range(5))'), 10L))",
    "stopifnot(identical(vq_get('vq_parts'), list(3L, TRUE)))",
    "vq_run(\"print('from python')\")",
    "cat('done\\n')"))
  expect_identical(res$status, 0L, label = paste(res$out, collapse = "\n"))
  expect_identical(utils::tail(res$out, 2), c("from python", "done"))
})
