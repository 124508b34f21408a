# vq_set_seed(), vq_suppress_warnings(), vq_clear_last_error().

test_that("vq_set_seed repeats Python's and numpy's draws and sets PYTHONHASHSEED for child Pythons", {
  skip_if_no_python()
  child <- run_child({
    Sys.unsetenv("PYTHONHASHSEED")
    # The first call starts Python, with this hash seed.
    draws <- function() vq_eval(paste0(
      "[__import__('random').random()] + ",
      "(__import__('numpy').random.rand(2).tolist() if __import__('importlib').util.find_spec('numpy') else [])"))
    seeded <- vq_set_seed(7)
    a <- draws()
    vq_set_seed(7)
    b <- draws()
    vq_set_seed(8)
    c <- draws()
    vq_run("import os, subprocess, sys")
    child_hash <- function() vq_eval(
      "subprocess.run([sys.executable, '-c', 'print(hash(\"vantorq\"))'], capture_output=True, text=True).stdout")
    own_hash <- vq_eval("str(hash('vantorq'))")
    seed7_hash <- vq_eval(paste0(
      "subprocess.run([sys.executable, '-c', 'print(hash(\"vantorq\"))'], capture_output=True, ",
      "text=True, env=dict(os.environ, PYTHONHASHSEED='7')).stdout.strip()"))
    list(seeded = seeded, a = a, b = b, c = c, r_env = Sys.getenv("PYTHONHASHSEED"),
         own_hash = own_hash, seed7_hash = seed7_hash,
         py_env = vq_eval("os.environ.get('PYTHONHASHSEED')"),
         hashes = c(child_hash(), child_hash()),
         bad = c(error_of(vq_set_seed(-1)), error_of(vq_set_seed(1.5)), error_of(vq_set_seed(NA))))
  }, VANTORQ_PYTHON = test_python())
  got <- expect_child_ok(child)
  expect_identical(got$a, got$b)
  expect_false(identical(got$a, got$c))
  expect_identical(length(got$a), if (got$seeded) 3L else 1L)
  expect_identical(got$r_env, "8")
  expect_identical(got$py_env, "8")
  expect_identical(got$hashes[[1]], got$hashes[[2]])
  expect_identical(got$own_hash, got$seed7_hash)
  expect_true(all(grepl("whole number", got$bad)))
})

test_that("vq_suppress_warnings silences Python warnings for one expression and puts the filters back", {
  connect_python()
  vq_run("import warnings")
  filters <- function() vq_eval("repr(warnings.filters)")
  before <- filters()
  # Shown (as an R warning, or on the console) without it.
  warned <- character(0)
  printed <- withCallingHandlers(
    console_of(vq_run("warnings.warn('shown warning', UserWarning)")),
    warning = function(w) {
      warned <<- c(warned, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  expect_true(any(grepl("shown warning", c(printed, warned))))
  quiet <- console_of(expect_silent(vq_suppress_warnings(
    vq_run("warnings.warn('quiet warning', UserWarning)"))))
  expect_false(any(grepl("quiet warning", quiet)))
  expect_identical(filters(), before)
  # The value of the expression; filters put back after an error too; R's
  # own warnings left alone.
  expect_identical(vq_suppress_warnings(vq_eval("1 + 1")), 2L)
  expect_error(vq_suppress_warnings(vq_run("raise ValueError('x')")), class = "vantorq_python_error")
  expect_identical(filters(), before)
  expect_warning(vq_suppress_warnings(warning("an R warning")), "an R warning")
})

test_that("vq_clear_last_error forgets the last Python error", {
  connect_python()
  try(vq_eval("1 / 0"), silent = TRUE)
  expect_identical(vq_last_error()$type, "ZeroDivisionError")
  expect_null(vq_clear_last_error())
  expect_null(vq_last_error())
})
