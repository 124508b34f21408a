# The start-up loads the Python package vantorq from the installed package:
# __main__ gains __R__ only, and the package's folder shadows nothing.

test_that("start-up adds only __R__ to __main__ and loads the installed package", {
  skip_if_no_python()
  res <- run_child({
    vq_connect()
    list(main = vq_eval("sorted(k for k in vars(__import__('__main__')) if not k.startswith('__'))"),
         dunder = vq_eval("sorted(k for k in vars(__import__('__main__')) if k.startswith('__'))"),
         file = vq_eval("__import__('vantorq.shapes').shapes.__file__"),
         numpy = tryCatch(vq_eval("__import__('numpy').__file__"),
                          vantorq_python_error = function(e) NA_character_),
         helper_type = vq_eval("type(__R__).__module__"),
         folder = system.file("python", package = "Vantorq"))
  })
  expect_identical(res$status, 0L, info = paste(res$stderr, collapse = "\n"))
  r <- res$result
  # The interpreter's start-up itself imports sys in __main__.
  expect_identical(setdiff(unlist(r$main), "sys"), character(0))
  expect_true("__R__" %in% unlist(r$dunder))
  expect_false(any(grepl("vantorq", unlist(r$dunder))))
  expect_identical(normalizePath(dirname(dirname(r$file))), normalizePath(r$folder))
  expect_identical(r$helper_type, "vantorq.namespace")
  if (is.na(r$numpy)) skip("the test Python has no numpy module")
  expect_false(startsWith(normalizePath(r$numpy), normalizePath(r$folder)))
})

test_that("the R interface's helpers come from the package's module", {
  skip_if_no_python()
  vq_connect()
  f <- Vantorq:::vq_module_function("vantorq.r_interface", "days_from_date")
  expect_s3_class(f, "Vantorq_Object")
  expect_identical(vq_eval("__import__('vantorq.r_interface').r_interface.__name__"),
                   "vantorq.r_interface")
  expect_identical(Vantorq:::vq_helper_call("is_dict", list(a = 1)), TRUE)
})
