# Connecting to a virtual environment by its folder.

make_venv <- function() {
  skip_if_no_python()
  skip_if_not_installed("callr")
  dir <- file.path(tempfile("venv-"), "env")
  dir.create(dirname(dir))
  out <- suppressWarnings(system2(test_python(), c("-m", "venv", "--system-site-packages",
                                                   shQuote(dir)), stdout = TRUE, stderr = TRUE))
  if (!is.null(attr(out, "status")))
    skip(paste("the test Python cannot make virtual environments:", paste(out, collapse = " ")))
  site <- system2(file.path(dir, "bin", "python3"),
                  c("-c", shQuote("import sysconfig; print(sysconfig.get_paths()['purelib'])")),
                  stdout = TRUE)
  # A module only this environment has.
  writeLines("WHERE = 'inside the environment'", file.path(site, "venv_only_mod.py"))
  dir
}

test_that("vq_connect(python = <environment folder>) uses the Python inside it", {
  venv <- make_venv()
  on.exit(unlink(dirname(venv), recursive = TRUE))
  child <- run_child({
    info <- vq_connect(python = venv)
    list(prefix = vq_eval("__import__('sys').prefix"),
         executable = info$executable,
         only_here = vq_import("venv_only_mod")$WHERE,
         json_found = vq_module_available("json"),
         # The same folder again is the Python in use; another one is refused.
         again = tryCatch({ vq_connect(python = venv); "same" }, error = conditionMessage),
         other = tryCatch({ vq_connect(python = tempdir()); "same" }, error = conditionMessage))
  }, venv = venv)
  got <- expect_child_ok(child)
  expect_identical(normalizePath(got$prefix), normalizePath(venv))
  expect_identical(got$executable, file.path(venv, "bin", "python3"))
  expect_identical(got$only_here, "inside the environment")
  expect_true(got$json_found)
  expect_identical(got$again, "same")
  expect_match(got$other, "already connected")
})

test_that("a folder without a Python executable is refused with what was looked for", {
  dir <- tempfile("not-an-env-")
  dir.create(file.path(dir, "bin"), recursive = TRUE)
  on.exit(unlink(dir, recursive = TRUE))
  expect_error(Vantorq:::vq_find_python(dir), "bin/python3 and bin/python")
  file.create(file.path(dir, "bin", "python"))
  expect_identical(Vantorq:::vq_find_python(dir), file.path(dir, "bin", "python"))
})
