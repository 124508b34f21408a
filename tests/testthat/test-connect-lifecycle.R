# What one R session can do with its interpreter: connect again after
# vq_close() (refused: a new R session is needed), and switch to another
# Python while connected, a virtual environment of the Python in use
# included (refused: a venv is a Python of its own).

test_that("vq_connect() after vq_close() says a new R session is needed", {
  skip_if_no_python()
  res <- expect_child_ok(run_child({
    vq_connect()
    vq_close()
    list(
         again = error_of(vq_connect()),
         again_python = error_of(vq_connect(python = python)),
         eval = error_of(vq_eval("1")),
         connected = vq_is_connected(),
         entry = vq_call("py_is_connected"))
  }, python = test_python()))
  for (what in c("again", "again_python", "eval")) {
    expect_match(res[[what]], "closed with vq_close()", fixed = TRUE, label = what)
    expect_match(res[[what]], "new R session", fixed = TRUE, label = what)
  }
  expect_false(res$connected)
  expect_identical(res$entry, 0L)
})

# A Python thread still running when the interpreter closes (a daemon
# thread, or one whose join a Ctrl-C ended) runs the library's code after
# Py_Finalize: the library must stay mapped under it.
test_that("vq_close() with a daemon thread running leaves R running", {
  skip_if_no_python()
  res <- run_script(c(
    "library(Vantorq)",
    "vq_connect()",
    "vq_run(c('import threading, time',",
    "         'def spin():',",
    "         '    while True:',",
    "         '        time.sleep(0.005)',",
    "         'threading.Thread(target=spin, daemon=True).start()'))",
    "vq_close()",
    "Sys.sleep(0.5)",
    "cat('still here\\n')",
    "quit(save = 'no', status = 5)"))
  expect_identical(res$status, 5L, info = paste(res$out, collapse = "\n"))
  expect_true("still here" %in% res$out, info = paste(res$out, collapse = "\n"))
})

# A virtual environment made from the test Python (without pip: nothing
# is downloaded).
make_venv <- function() {
  skip_if_no_python()
  dir <- tempfile("venv-")
  out <- suppressWarnings(system2(test_python(), c("-m", "venv", "--without-pip", shQuote(dir)),
                                  stdout = TRUE, stderr = TRUE))
  skip_if(!is.null(attr(out, "status")) || !file.exists(file.path(dir, "bin", "python")),
          paste("could not make a virtual environment:", paste(out, collapse = " ")))
  dir
}

test_that("a virtual environment of the Python in use is another Python", {
  venv <- make_venv()
  on.exit(unlink(venv, recursive = TRUE))
  venv_python <- file.path(venv, "bin", "python")
  # Its probe sees the venv's own prefix.
  probe <- Vantorq:::vq_probe_python(venv_python)
  expect_identical(normalizePath(probe$prefix), normalizePath(venv))
  expect_identical(probe$library, python_library())

  res <- expect_child_ok(run_child({
    vq_connect(python = base)
    list(to_venv = error_of(vq_connect(python = venv_python)),
         same = error_of(vq_connect(python = base)),
         prefix = vq_eval("__import__('sys').prefix"))
  }, base = test_python(), venv_python = venv_python))
  expect_match(res$to_venv, "needs a new R session", fixed = TRUE)
  expect_identical(res$same, NA_character_)
  expect_false(identical(normalizePath(res$prefix), normalizePath(venv)))

  # Started from the venv: its prefix, and the base Python is the other one.
  res <- expect_child_ok(run_child({
    vq_connect(python = venv_python)
    list(prefix = vq_eval("__import__('sys').prefix"),
         same = error_of(vq_connect(python = venv_python)),
         to_base = error_of(vq_connect(python = base)),
         works = vq_eval("sum([1, 2, 3])"))
  }, base = test_python(), venv_python = venv_python))
  expect_identical(normalizePath(res$prefix), normalizePath(venv))
  expect_identical(res$same, NA_character_)
  expect_match(res$to_base, "needs a new R session", fixed = TRUE)
  expect_identical(res$works, 6L)
})
