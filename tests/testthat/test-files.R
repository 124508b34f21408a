# Python files and folders: vq_run_file(), vq_import_from_path(),
# vq_module_available().

py_folder <- function(files) {
  dir <- tempfile("pyfiles-")
  for (name in names(files)) {
    path <- file.path(dir, name)
    dir.create(dirname(path), recursive = TRUE, showWarnings = FALSE)
    writeLines(files[[name]], path)
  }
  normalizePath(dir)
}

test_that("vq_run_file runs a file in __main__ with __file__ and its folder on sys.path", {
  connect_python()
  dir <- py_folder(list(
    "beside_mod.py" = "VALUE = 'from beside'",
    "script.py" = c("import sys, beside_mod",
                    "files_seen_file = __file__",
                    "files_seen_name = __name__",
                    "files_seen_first_path = sys.path[0]",
                    "files_beside = beside_mod.VALUE")))
  on.exit(unlink(dir, recursive = TRUE))
  path_before <- vq_eval("list(__import__('sys').path)")
  expect_false(vq_eval("'__file__' in globals()"))
  expect_null(vq_run_file(file.path(dir, "script.py")))
  expect_identical(vq_get("files_seen_file"), file.path(dir, "script.py"))
  expect_identical(vq_get("files_seen_name"), "__main__")
  expect_identical(vq_get("files_seen_first_path"), dir)
  expect_identical(vq_get("files_beside"), "from beside")
  # Put back: no __file__ in __main__, sys.path as before.
  expect_false(vq_eval("'__file__' in globals()"))
  expect_identical(vq_eval("list(__import__('sys').path)"), path_before)
})

test_that("an exception in a file shows the file and line, and __file__ is put back", {
  connect_python()
  dir <- py_folder(list("broken.py" = c("x_ok = 1", "", "raise ValueError('line three')")))
  on.exit(unlink(dir, recursive = TRUE))
  err <- tryCatch(vq_run_file(file.path(dir, "broken.py")), error = function(e) e)
  expect_s3_class(err, "vantorq_python_error")
  expect_identical(err$type, "ValueError")
  expect_match(err$traceback, sprintf('File "%s", line 3', file.path(dir, "broken.py")), fixed = TRUE)
  expect_false(vq_eval("'__file__' in globals()"))
  expect_error(vq_run_file(file.path(dir, "absent.py")), "no Python file")
  expect_error(vq_run_file(dir), "no Python file")
  expect_error(vq_run_file(NA_character_), "single string")
})

test_that("vq_import_from_path imports modules and packages from a folder", {
  connect_python()
  dir <- py_folder(list(
    "folder_mod.py" = "def twice(x):\n    return 2 * x",
    "folder_pkg/__init__.py" = "NAME = 'pkg'",
    "folder_pkg/inner.py" = "from . import NAME\nWHO = NAME + '.inner'"))
  on.exit(unlink(dir, recursive = TRUE))
  m <- vq_import_from_path("folder_mod", dir)
  expect_identical(m$twice(21L), 42L)
  expect_identical(vq_import_from_path("folder_pkg.inner", dir)$WHO, "pkg.inner")
  expect_false(vq_eval(sprintf("%s in __import__('sys').path", deparse(dir))))
  expect_error(vq_import_from_path("not_here", dir), "No module named 'not_here'",
               class = "vantorq_python_error")
  expect_error(vq_import_from_path("folder_mod", file.path(dir, "nope")), "no folder")
})

test_that("vq_import_from_path loads a module of the folder over one of the same name imported elsewhere", {
  connect_python()
  a <- py_folder(list("twin_mod.py" = "WHERE = 'a'"))
  b <- py_folder(list("twin_mod.py" = "WHERE = 'b'"))
  on.exit(unlink(c(a, b), recursive = TRUE))
  expect_identical(vq_import_from_path("twin_mod", a)$WHERE, "a")
  expect_identical(vq_import_from_path("twin_mod", b)$WHERE, "b")
  # The same folder again: the module already loaded.
  vq_run("import twin_mod\ntwin_mod.MARK = 1")
  expect_identical(vq_import_from_path("twin_mod", b)$MARK, 1L)
})

test_that("vq_module_available finds modules without importing them", {
  connect_python()
  dir <- py_folder(list("avail_probe_mod.py" = "raise RuntimeError('must not be imported')",
                        "avail_bad_pkg/__init__.py" = "raise RuntimeError('broken package')"))
  on.exit(unlink(dir, recursive = TRUE))
  vq_run(sprintf("import sys\nsys.path.append(%s)", deparse(dir)))
  on.exit(vq_run(sprintf("sys.path.remove(%s)", deparse(dir))), add = TRUE)
  cases <- list(
    list(name = "json", want = TRUE),
    list(name = "os.path", want = TRUE),
    list(name = "avail_probe_mod", want = TRUE),
    list(name = "no_such_module_q", want = FALSE),
    list(name = "no_such_module_q.sub", want = FALSE),
    list(name = "json.no_such_sub", want = FALSE),
    # A parent package that fails on import: not available.
    list(name = "avail_bad_pkg.sub", want = FALSE)
  )
  for (case in cases)
    expect_identical(vq_module_available(case$name), case$want, info = case$name)
  expect_false(vq_eval("'avail_probe_mod' in sys.modules"))
  expect_error(vq_module_available(character(0)), "single string")
})
