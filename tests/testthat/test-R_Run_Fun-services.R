# R evaluation and reshaping services, error records and the conversion
# hooks' lookup.

k_failed <- "an error occurred while executing the follwing expression"

# The value of `code`, what it printed and what went to the message stream.
observe <- function(code) {
  messages <- character(0)
  value <- NULL
  out <- utils::capture.output(
    messages <- utils::capture.output(value <- force(code), type = "message"))
  list(value = value, out = out, messages = messages)
}

error_record <- function(message, domain, error_type) {
  structure(list(message = message, domain = domain, error_type = error_type),
            class = "ERROR_MESSAGE")
}

with_hooks <- function(hooks, code) {
  saved <- Vantorq:::r_to_py_preprocessing
  on.exit(utils::assignInNamespace("r_to_py_preprocessing", saved, "Vantorq"))
  utils::assignInNamespace("r_to_py_preprocessing", c(saved, hooks), "Vantorq")
  force(code)
}

test_that("only the first expression of a text is evaluated, in the global environment", {
  on.exit(suppressWarnings(rm(voc_first, voc_second, envir = globalenv())))
  r <- observe(voc_call("r_eval_sexp_string",
                        "voc_first <- 41 + 1; assign('voc_second', TRUE, globalenv())"))
  expect_identical(r$value, 42)
  expect_identical(get("voc_first", globalenv()), 42)
  expect_false(exists("voc_second", globalenv()))
  expect_identical(r$out, character(0))
})

test_that("text that fails, does not parse or holds no expression gives NULL and the message", {
  on.exit(suppressWarnings(rm(voc_ran, envir = globalenv())))
  r <- observe(voc_call("r_eval_sexp_string", "stop('voc evaluation failed')"))
  expect_null(r$value)
  expect_identical(r$out, k_failed)
  expect_match(paste(r$messages, collapse = "\n"), "voc evaluation failed", fixed = TRUE)

  for (text in c("assign('voc_ran', TRUE, globalenv()) +", "1 )", "", "  # a comment only")) {
    r <- observe(voc_call("r_eval_sexp_string", text))
    expect_null(r$value)
    expect_identical(r$out, k_failed, info = text)
    expect_false(exists("voc_ran", globalenv()), info = text)
  }
  expect_error(voc_call("r_eval_sexp_string", 1))
  expect_error(voc_call("r_eval_sexp_string", NA_character_))
})

test_that("R_eval_1_arg applies a function text to one value tagged x", {
  f <- factor(c("hi", "lo", "hi"), levels = c("lo", "hi"))
  expect_identical(voc_call("Test_R_eval_1_arg", "as.character", f), c("hi", "lo", "hi"))
  expect_identical(voc_call("Test_R_eval_1_arg", "function(y, x) x", 5), 5)
})

test_that("a function text that fails gives an error record naming the text", {
  cases <- list(
    list("function(x) stop('voc fail')", character(0)),
    list("voc_no_such_function", k_failed),
    list("function(x", k_failed)
  )
  for (case in cases) {
    r <- observe(voc_call("Test_R_eval_1_arg", case[[1]], 1))
    expect_identical(r$value, error_record(case[[1]], "R_Run_Fun;R_eval_1_arg", "SyntaxError"),
                     info = case[[1]])
    expect_identical(r$out, case[[2]], info = case[[1]])
  }
})

test_that("a function text is evaluated afresh, so redefinitions are seen", {
  on.exit(rm(voc_twice, envir = globalenv()))
  assign("voc_twice", function(x) x * 2, globalenv())
  expect_identical(voc_call("Test_R_eval_1_arg", "voc_twice", 2), 4)
  assign("voc_twice", function(x) x * 3, globalenv())
  expect_identical(voc_call("Test_R_eval_1_arg", "voc_twice", 2), 6)
})

test_that("arrays are permuted to and from numpy's row-major order", {
  skip_without_test_entries()
  a <- array(1:24, 2:4)
  for (p in list(voc_call("Test_permute_array_to_numpy", a),
                 voc_call("Test_r_service", "permute_array_to_numpy", a))) {
    expect_identical(dim(p), c(4L, 3L, 2L))
    for (i in 1:2) for (j in 1:3) for (k in 1:4) expect_identical(p[k, j, i], a[i, j, k])
  }
  back <- voc_call("Test_r_service", "permute_array_from_numpy",
                   list(values = as.vector(aperm(a)), dim = dim(a)))
  expect_identical(back, a)
  m <- voc_call("Test_r_service", "permute_array_from_numpy", list(values = 1:6, dim = c(2L, 3L)))
  expect_identical(m, matrix(1:6, 2, byrow = TRUE))
})

test_that("matrices and data frames are built from their parts", {
  skip_without_test_entries()
  parts <- list(data = 1:6, nrow = 2, ncol = 3, dimnames = NULL)
  expect_identical(voc_call("Test_r_service", "matrix_from_list_byrow", parts),
                   matrix(1:6, 2, byrow = TRUE))
  expect_identical(voc_call("Test_r_service", "matrix_from_list_bycol", parts), matrix(1:6, 2))
  parts$dimnames <- list(c("a", "b"), NULL)
  expect_identical(rownames(voc_call("Test_r_service", "matrix_from_list_bycol", parts)), c("a", "b"))

  cols <- list(a = 1:2, b = c("x", "y"))
  df <- voc_call("Test_r_service", "data_frame_from_list",
                 list(data = cols, rownames = c("r1", "r2"), colnames = c("A", "B")))
  expect_identical(df, data.frame(A = 1:2, B = c("x", "y"), row.names = c("r1", "r2")))
  df2 <- voc_call("Test_r_service", "data_frame_from_list2", list(data = cols, rownames = NULL))
  expect_identical(df2, data.frame(a = 1:2, b = c("x", "y")))

  r <- observe(voc_call("Test_r_service", "matrix_from_list_byrow", list(data = 1:6, nrow = "x")))
  expect_s3_class(r$value, "ERROR_MESSAGE")
  expect_identical(r$value$domain, "R_Run_Fun;R_eval_1_arg")
  expect_match(r$value$message, "byrow=TRUE", fixed = TRUE)
  expect_error(voc_call("Test_r_service", "no_such_service", 1), "no R service called")
})

test_that("Vantorq_sprintf formats with R's sprintf", {
  skip_without_test_entries()
  expect_identical(voc_call("Test_Vantorq_sprintf", "%d items", 3L), "3 items")
  expect_identical(voc_call("Test_Vantorq_sprintf", "<%s>", c("a", "b")), c("<a>", "<b>"))
  r <- observe(voc_call("Test_Vantorq_sprintf", "%d", "not a number"))
  expect_null(r$value)
  expect_identical(r$out, k_failed)
})

test_that("r_call_function builds an unevaluated call", {
  cl <- voc_call("r_call_function", "sum", list(a = 1, b = 2))
  expect_type(cl, "language")
  expect_identical(cl[[1]], sum)
  expect_identical(names(cl), c("", "a", "b"))
  expect_identical(eval(cl), 3)
  cl <- voc_call("r_call_function", "function(...) list(...)", list(1, "a"))
  expect_null(names(cl))
  expect_identical(eval(cl), list(1, "a"))
  expect_identical(length(voc_call("r_call_function", "sum", list())), 1L)
  r <- observe(voc_call("r_call_function", "voc_no_such_function", list(1)))
  expect_null(r$value[[1]])
  expect_identical(r$out, k_failed)
  expect_error(voc_call("r_call_function", "sum", list(1, b = 2)), "zero-length")
})

test_that("the pre-processing hook is found by class name as a string, never run as code", {
  marker <- tempfile("voc_pwned_")
  on.exit(suppressWarnings(rm(voc_pwned, envir = globalenv())))
  # The first two would run if the name were pasted into "...[['%s']]" and
  # evaluated, even when only the first expression is.
  classes <- c(
    "x']][[{assign('voc_pwned', TRUE, globalenv()); 1}]][['",
    sprintf("x']][[system('touch %s')]][['", marker),
    "x']]; stop('injected'); list()[['",
    sprintf("a\"]]; system(\"touch %s\")#", marker),
    sprintf("a']]; system('touch %s')#", marker),
    "a']]; assign('voc_pwned', TRUE, globalenv()); list()[['",
    "`; assign('voc_pwned', TRUE, globalenv()); `"
  )
  for (cls in classes) {
    x <- structure(1:3, class = cls)
    r <- observe(voc_call("r_to_py_preprocessing", x))
    expect_identical(r$value, x, info = cls)
    expect_identical(c(r$out, r$messages), character(0), info = cls)
    expect_false(file.exists(marker))
    expect_false(exists("voc_pwned", globalenv()))
  }
})

test_that("a value without class or without a hook comes back unchanged", {
  x <- list(a = 1)
  expect_identical(voc_call("r_to_py_preprocessing", x), x)
  y <- structure(2, class = "voc_no_hook")
  expect_identical(voc_call("r_to_py_preprocessing", y), y)
  expect_identical(voc_call("Test_r_to_py_data_frame", data.frame(a = 1:3)), 1:3)
  expect_identical(voc_call("Test_r_to_py_data_frame", data.frame(a = 1:2, row.names = c("p", "q"))),
                   c("p", "q"))
})

test_that("the hook of the first class is applied; a failing hook raises its message", {
  with_hooks(list(voc_cls = function(x) unclass(x) * 2,
                  voc_bad = function(x) stop("voc hook exploded")), {
    expect_identical(voc_call("r_to_py_preprocessing", structure(2, class = "voc_cls")), 4)
    z <- structure(2, class = c("other", "voc_cls"))
    expect_identical(voc_call("r_to_py_preprocessing", z), z)
    r <- observe(tryCatch(voc_call("r_to_py_preprocessing", structure(1, class = "voc_bad")),
                          error = function(e) e))
    expect_s3_class(r$value, "error")
    expect_match(conditionMessage(r$value), "voc hook exploded", fixed = TRUE)
    expect_identical(r$out, "an error occurred in r_to_py_preprocessing")
  })
})

test_that("post-processing hooks are applied by name; a failing one leaves the value", {
  skip_without_test_entries()
  x <- list(values = 1:6, dim = c(2L, 3L))
  expect_identical(voc_call("Test_py_to_r_postprocessing", x, "array"), matrix(1:6, 2, byrow = TRUE))
  expect_identical(voc_call("Test_py_to_r_postprocessing", x, "no_such_hook"), x)
  on.exit(suppressWarnings(rm(voc_pwned, envir = globalenv())))
  injected <- "array']][[{assign('voc_pwned', TRUE, globalenv()); 1}]][['"
  expect_identical(voc_call("Test_py_to_r_postprocessing", x, injected), x)
  expect_false(exists("voc_pwned", globalenv()))
  bad <- list(values = 1:6, dim = "not a dim")
  r <- observe(voc_call("Test_py_to_r_postprocessing", bad, "array"))
  expect_identical(r$value, bad)
  expect_identical(r$out, "an error occurred in py_to_r_postprocessing")
})
