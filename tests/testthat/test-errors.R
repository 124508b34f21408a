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
    expect_identical(class(e), c("vantorq_python_error", "error", "condition"), label = name)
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
