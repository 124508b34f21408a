# Python exceptions as R conditions, from every function of the R interface.

test_that("a Python exception in any function is a vantorq_python_error with its parts", {
  connect_python()
  vq_run("def api_boom(*a, **k):\n    raise ValueError('api boom')")
  vq_run("class Api_Bad:\n    def __getattr__(self, n): api_boom()\n    def __getitem__(self, k): api_boom()\n    def __setitem__(self, k, v): api_boom()\n    def __setattr__(self, n, v): api_boom()")
  bad <- vq_eval("Api_Bad()", convert = FALSE)
  boom <- vq_get("api_boom", convert = FALSE)
  cases <- list(
    vq_run = function() vq_run("api_boom()"),
    vq_eval = function() vq_eval("api_boom()"),
    vq_exec = function() vq_exec("x = api_boom()"),
    vq_get = function() vq_get("api_boom()"),
    vq_set = function() vq_set("field", 1, target = bad),
    vq_call = function() vq_call("api_boom", 1, k = 2),
    callable = function() boom(1),
    dollar = function() bad$anything,
    item = function() bad["k"],
    assign_item = function() bad["k"] <- 1,
    assign_attr = function() bad$a <- 1
  )
  for (name in names(cases)) {
    e <- tryCatch(cases[[name]](), error = identity)
    expect_identical(class(e), c("builtins.ValueError", "builtins.Exception",
                                 "builtins.BaseException", "vantorq_python_error", "error",
                                 "condition"), label = name)
    expect_identical(e$type, "ValueError", label = name)
    expect_identical(e$value, "api boom", label = name)
    expect_match(conditionMessage(e), "^ValueError: api boom\n", label = name)
    # The message ends with the frames nearest the error...
    expect_match(conditionMessage(e), "line 2, in api_boom$", label = name)
    # ...and the condition carries the whole traceback.
    expect_match(e$traceback, "^Traceback \\(most recent call last\\):\n", label = name)
    expect_match(e$traceback, "ValueError: api boom\n$", label = name)
    expect_identical(vq_last_error()$traceback, e$traceback, label = name)
  }
})

test_that("the code's own line is shown under its frame; a syntax error shows the line", {
  connect_python()
  e <- tryCatch(vq_run(c("a = 1", "b = a / 0", "c = 3")), error = identity)
  expect_match(conditionMessage(e), 'File "<string>", line 2, in <module>\n    b = a / 0',
               fixed = TRUE)
  expect_match(e$traceback, "    b = a / 0\n", fixed = TRUE)
  expect_identical(vq_last_error()$message, conditionMessage(e))
  # Frames of functions defined earlier are not annotated from this code.
  vq_run("def api_div(x):\n    return x / 0")
  e <- tryCatch(vq_eval("api_div(\n1)"), error = identity)
  expect_match(conditionMessage(e), "line 1, in <module>\n    api_div(\n  File", fixed = TRUE)
  expect_false(grepl("    1)", conditionMessage(e), fixed = TRUE))
  e <- tryCatch(vq_run("x = 1\nif x\n    y = 2"), error = identity)
  expect_identical(e$type, "SyntaxError")
  expect_match(conditionMessage(e), "line 2\n    if x\n", fixed = TRUE)
})

test_that("the condition prints its headline and whole traceback; the session goes on", {
  connect_python()
  e <- tryCatch(vq_eval("1/0"), error = identity)
  lines <- format(e)
  expect_identical(lines[[1]], "Python error: ZeroDivisionError: division by zero")
  expect_identical(lines[[2]], "Traceback (most recent call last):")
  expect_identical(capture.output(print(e)), lines)
  expect_identical(vq_last_error()$type, "ZeroDivisionError")
  expect_identical(vq_eval("1 + 1"), 2L)
  # Errors of R's own making stay plain R errors.
  expect_error(vq_eval(42), "character vector")
  expect_false(inherits(tryCatch(vq_eval(42), error = identity), "vantorq_python_error"))
})

test_that("a Python exception is caught by its Python class and carries the exception", {
  connect_python()
  vq_run(paste("class ErrMine(KeyError):\n    pass",
               "def err_raise(e):\n    raise e", sep = "\n"))
  cases <- list(
    list("err_raise(ValueError('v'))", "builtins.ValueError", "ValueError"),
    list("{}['nokey']", "builtins.LookupError", "KeyError"),
    list("err_raise(ErrMine('m'))", "__main__.ErrMine", "ErrMine"),
    list("err_raise(ErrMine('m'))", "builtins.KeyError", "ErrMine"),
    list("1/0", "builtins.ArithmeticError", "ZeroDivisionError"),
    list("err_raise(SystemExit(3))", "builtins.BaseException", "SystemExit"))
  for (case in cases) {
    got <- tryCatch(vq_eval(case[[1]]), builtins.TypeError = function(e) "wrong class",
                    condition = function(e) if (inherits(e, case[[2]])) e else "not caught")
    expect_s3_class(got, case[[2]])
    expect_identical(got$type, case[[3]], info = case[[1]])
    expect_false(inherits(got, "builtins.object"))
    expect_identical(tail(class(got), 3), c("vantorq_python_error", "error", "condition"))
  }
  e <- tryCatch(vq_eval("err_raise(ErrMine('mine', 2))"), builtins.KeyError = identity)
  expect_identical(class(e)[1:3], c("__main__.ErrMine", "builtins.KeyError", "builtins.LookupError"))
  expect_s3_class(e$exception, "Vantorq_Object")
  expect_identical(vq_to_r(e$exception$args), list("mine", 2L))
  expect_identical(e$value, "('mine', 2)")
  if (vq_module_available("numpy")) {
    e <- tryCatch(vq_eval("__import__('numpy').linalg.inv([[0.0, 0], [0, 0]])"),
                  numpy.linalg.LinAlgError = identity)
    expect_identical(e$type, "numpy.linalg.LinAlgError")
    expect_s3_class(e, "builtins.Exception")
  }
})

test_that("a chained exception says what caused it; the last error has the whole chain", {
  connect_python()
  vq_run(paste(
    "def err_cause():\n    try:\n        1/0\n    except Exception as z:\n        raise KeyError('k') from z",
    "def err_context():\n    try:\n        {}['a']\n    except Exception:\n        raise ValueError('v')",
    "def err_suppressed():\n    try:\n        {}['a']\n    except Exception:\n        raise ValueError('v') from None",
    sep = "\n"))
  cases <- list(
    list("err_cause()", "caused by: ZeroDivisionError: division by zero", "direct cause"),
    list("err_context()", "during handling of: KeyError: 'a'", "During handling"),
    list("err_suppressed()", NULL, NULL))
  for (case in cases) {
    e <- tryCatch(vq_eval(case[[1]]), error = identity)
    lines <- strsplit(conditionMessage(e), "\n", fixed = TRUE)[[1]]
    if (is.null(case[[2]])) {
      expect_false(any(grepl("caused by|during handling", lines)), info = case[[1]])
      expect_false(grepl("KeyError", vq_last_error()$traceback), info = case[[1]])
    } else {
      expect_identical(tail(lines, 1), case[[2]], info = case[[1]])
      tb <- vq_last_error()$traceback
      expect_match(tb, case[[3]], fixed = TRUE, info = case[[1]])
      # Both exceptions' frames.
      expect_identical(lengths(regmatches(tb, gregexpr("Traceback (most recent call last):", tb,
                                                      fixed = TRUE))), 2L, info = case[[1]])
    }
    expect_identical(vq_last_error()$message, conditionMessage(e), info = case[[1]])
  }
})

test_that("the message shows whole frames, the last one however long", {
  connect_python()
  # A frame of many lines: its code spans them all.
  vq_run(paste(
    "def err_long():\n    return int(\n        'x'\n        +\n        'y'\n        +\n        'z'\n    )",
    "def err_deep(n):\n    return err_deep(n - 1) if n else err_long()", sep = "\n"))
  e <- tryCatch(vq_eval("err_deep(5)"), error = identity)
  lines <- strsplit(conditionMessage(e), "\n", fixed = TRUE)[[1]]
  expect_identical(lines[[1]], "ValueError: invalid literal for int() with base 10: 'xyz'")
  expect_match(lines[[2]], "^  File ")
  expect_match(conditionMessage(e), "in err_long", fixed = TRUE)
})

test_that("every conversion failure at the R interface is a vantorq_conversion_error", {
  connect_python()
  obj <- vq_eval("object()", convert = FALSE)
  cases <- list(
    environment = function() vq_set("err_x", new.env()),
    call = function() vq_set("err_x", quote(a + b)),
    formula = function() vq_py(y ~ x),
    expression = function() vq_call("len", expression(1)),
    nested = function() vq_call("len", list(1, list(a = new.env()))),
    raw_matrix = function() vq_set("err_x", matrix(as.raw(1:4), 2)),
    nul = function() vq_eval("'a\\x00b'"),
    too_big = function() vq_eval("10**400"),
    as_vector = function() as.vector(obj),
    as_numeric = function() as.numeric(obj),
    as_scipy = function() as_scipy("a"),
    as_dgCMatrix = function() as_dgCMatrix("a"))
  for (name in names(cases)) {
    e <- tryCatch(cases[[name]](), error = identity)
    expect_s3_class(e, "vantorq_conversion_error")
    expect_true(is.character(e$type) && is.character(e$domain), label = name)
  }
  # The low-level entry points keep their plain errors.
  e <- tryCatch(.Call("r_set_py", "__main__", "err_x", new.env(), PACKAGE = "Vantorq"),
                error = identity)
  expect_false(inherits(e, "vantorq_conversion_error"))
})
