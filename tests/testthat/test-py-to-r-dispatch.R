test_that("py_to_r gives the documented R value, with and without simplification", {
  use_py_fixture("py_to_r_dispatch")
  # expression, simplify off, simplify on
  cases <- list(
    list("None", NULL, NULL),
    list("True", TRUE, TRUE), list("False", FALSE, FALSE),
    list("7", 7L, 7L), list("-2147483647", -2147483647L, -2147483647L),
    list("1.5", 1.5, 1.5), list("float('nan')", NaN, NaN),
    list("b'ab'", "ab", "ab"), list("'ab'", "ab", "ab"),
    list("[1, None, 3]", list(1L, NULL, 3L), c(1L, NA, 3L)),
    list("[None, None]", list(NULL, NULL), NULL),
    list("[]", list(), list()),
    list("()", list(), NULL),
    list("(1, 2)", list(1L, 2L), c(1L, 2L)),
    list("[1, 'a']", list(1L, "a"), list(1L, "a")),
    list("[None, 1]", list(NULL, 1L), list(NULL, 1L)),
    list("[True, 1]", list(TRUE, 1L), list(TRUE, 1L)),
    list("[[1, 2], [3, 4]]", list(list(1L, 2L), list(3L, 4L)), list(c(1L, 2L), c(3L, 4L))),
    list("{'a': 1, 'b': [1, 2]}", list(a = 1L, b = list(1L, 2L)), list(a = 1L, b = c(1L, 2L))),
    list("{'a': 1, 'b': 2}", list(a = 1L, b = 2L), list(a = 1L, b = 2L)),
    list("{'a': (None, None)}", list(a = list(NULL, NULL)), list(a = NULL)),
    list("collections.OrderedDict(x=1.5)", list(x = 1.5), list(x = 1.5)),
    list("[__R__.tlist_int([1, 2])]", list(1:2), list(1:2)))
  for (case in cases) {
    expect_identical(py_r(case[[1]], FALSE), case[[2]], info = paste(case[[1]], "simplify off"))
    expect_identical(py_r(case[[1]], TRUE), case[[3]], info = paste(case[[1]], "simplify on"))
  }
})

test_that("integers outside R's range are doubles at every depth, never NA", {
  use_py_fixture("py_to_r_dispatch")
  cases <- list(
    list("2**40", 1099511627776, 1099511627776),
    list("-2**31", -2^31, -2^31),
    list("[2**70]", list(2^70), 2^70),
    list("[2**70, 1]", list(2^70, 1L), c(2^70, 1)),
    list("(1, None, 2**40)", list(1L, NULL, 2^40), c(1, NA, 2^40)),
    list("{'a': 2**40, 'b': [1, 2**33]}", list(a = 2^40, b = list(1L, 2^33)),
         list(a = 2^40, b = c(1, 2^33))),
    list("[[2**40], {'k': (2**31, 2)}]", list(list(2^40), list(k = list(2^31, 2L))),
         list(2^40, list(k = c(2^31, 2)))),
    list("[2**40, 1.5]", list(2^40, 1.5), c(2^40, 1.5)),
    list("[1, 1.5]", list(1L, 1.5), list(1L, 1.5)))
  for (case in cases) {
    expect_no_warning(got <- py_r(case[[1]], FALSE))
    expect_identical(got, case[[2]], info = paste(case[[1]], "simplify off"))
    expect_identical(py_r(case[[1]], TRUE), case[[3]], info = paste(case[[1]], "simplify on"))
  }
})

test_that("an int that a double rounds warns once; one beyond the double range is an error", {
  use_py_fixture("py_to_r_dispatch")
  rounded <- "integers beyond 2^53 were rounded to the nearest double"
  expect_warning(expect_identical(py_r("2**53 + 1"), 2^53), rounded, fixed = TRUE)
  w <- character(0)
  got <- withCallingHandlers(py_r("[2**53 + 1, 2**60 + 1, 1]"),
                             warning = function(c) {
                               w <<- c(w, conditionMessage(c))
                               invokeRestart("muffleWarning")
                             })
  expect_identical(got, c(2^53, 2^60, 1))
  expect_identical(w, rounded)
  expect_no_warning(py_r("[2**62, -2**60]"))
  for (expr in c("10**400", "[1, -10**400]", "{'a': 10**400}")) {
    e <- tryCatch(vq_eval(expr), error = identity)
    expect_s3_class(e, "vantorq_conversion_error")
    expect_match(conditionMessage(e), "type 'int' with 401 digits", fixed = TRUE, info = expr)
  }
})

test_that("byte strings are native, unicode strings UTF-8", {
  use_py_fixture("py_to_r_dispatch")
  uni <- py_r("'h\u00e9'")
  raw <- py_r("'h\u00e9'.encode('utf-8')")
  expect_identical(Encoding(uni), "UTF-8")
  expect_identical(Encoding(raw), "unknown")
  expect_identical(charToRaw(raw), charToRaw(enc2utf8("h\u00e9")))
  expect_error(py_r("'a\\x00b'"), "embedded nul")
  expect_error(py_r("b'a\\x00b'"), "embedded nul")
})

test_that("objects without an R form, and everything with convert off, become handles", {
  use_py_fixture("py_to_r_dispatch")
  for (e in c("Thing()", "{1, 2}", "gen()", "len", "__import__('os')", "range(2)"))
    expect_true(is_handle(py_r(e)), info = e)
  expect_identical(py_r("1j"), 1i)  # complex numbers have an R form
  expect_identical(py_r("{1, 2}")$type, "set")
  expect_identical(py_r("gen()")$type, "generator")
  expect_identical(py_r("len")$isCallable, 1L)
  for (e in c("None", "True", "1", "'a'", "[1]", "{'a': 1}"))
    expect_true(is_handle(py_r(e, TRUE, FALSE)), info = e)
  out <- py_r("[Thing(), 1]", FALSE)
  expect_true(is_handle(out[[1]]))
  ids <- c(py_r("Thing()")$id, py_r("Thing()")$id)
  expect_identical(diff(ids), 1L)
})

test_that("error objects convert to error records wherever they are", {
  use_py_fixture("py_to_r_dispatch")
  rec <- structure(list(message = "m", domain = "d", error_type = "T"), class = "ERROR_MESSAGE")
  expect_identical(py_r("__R__.Vantorq_Error('m', 'd', 'T')"), rec)
  expect_identical(py_r("[1, __R__.Vantorq_Error('m', 'd', 'T')]", FALSE), list(1L, rec))
  expect_identical(py_r("{'e': __R__.Vantorq_Error('m', 'd', 'T')}"), list(e = rec))
  expect_identical(py_r__("__R__.Vantorq_Error('m', 'd', 'T')", TRUE, FALSE), rec)
})

test_that("py_to_r__ differs from py_to_r where the typecast path decides", {
  use_py_fixture("py_to_r_dispatch")
  # expression, simplify, convert, py_to_r__ result
  cases <- list(
    list("{'a': 1, 'b': 2}", TRUE, TRUE, c(a = 1L, b = 2L)),
    list("{'a': 1, 'b': 2}", FALSE, TRUE, list(a = 1L, b = 2L)),
    list("{'a': 1, 'b': 'x'}", TRUE, TRUE, list(a = 1L, b = "x")),
    list("{'a': None}", TRUE, TRUE, NULL),
    list("{}", TRUE, TRUE, structure(list(), names = character(0))),
    list("None", TRUE, FALSE, NULL),
    list("(1, None)", TRUE, TRUE, c(1L, NA)), list("()", TRUE, TRUE, NULL),
    list("[1.5, 2]", TRUE, TRUE, list(1.5, 2L)), list("[]", TRUE, TRUE, list()),
    list("[[1, 2]]", TRUE, TRUE, list(1:2)), list("[[1, 2]]", FALSE, TRUE, list(list(1L, 2L))),
    # shapes the typecast function reduces first
    list("__R__.vec_int([1, 2], ['a', 'b'])", TRUE, TRUE, list(a = 1L, b = 2L)),
    list("__R__.tlist_int([1, 2])", FALSE, TRUE, list(1L, 2L)),
    list("__R__.matrix_int([1, 2], (1, 2))", TRUE, TRUE,
         list(data = 1:2, nrow = 1L, ncol = 2L, dimnames = NULL)),
    list("__R__.new_tree({'value': 'S', 'children': ['a']})", FALSE, TRUE,
         list(value = "S", children = list("a"))),
    list("collections.OrderedDict(x=1)", TRUE, TRUE, list(x = 1L)),
    list("np.array([1, 2])", TRUE, TRUE, 1:2))
  for (case in cases)
    expect_identical(py_r__(case[[1]], case[[2]], case[[3]]), case[[4]], info = case[[1]])
  expect_true(is_handle(py_r("None", TRUE, FALSE)))
  expect_identical(py_r("{'a': 1, 'b': 2}"), list(a = 1L, b = 2L))
  expect_identical(py_r("__R__.vec_int([1, 2], ['a', 'b'])"), c(a = 1L, b = 2L))
  expect_true(is_handle(py_r__("[1]", TRUE, FALSE)))
  expect_true(is_handle(py_r__("Thing()")))
})

test_that("a failed typecast comes back as an error record", {
  use_py_fixture("py_to_r_dispatch")
  rec <- py_r__("np.zeros(1, dtype='V4')")
  expect_s3_class(rec, "ERROR_MESSAGE")
  expect_identical(rec$message, "while typecasting from Python to R")
  vec <- "__R__.vec_int([3], ['a'])"
  expect_identical(py_conv(vec, "py_to_r_typecast", TRUE), list(a = 3L))
  expect_identical(py_conv(vec, "py_to_r_typecast", FALSE), c(a = 3L))
})

test_that("flags must be TRUE or FALSE", {
  use_py_fixture("py_to_r_dispatch")
  expect_error(py_r("1", NA, TRUE), "not NA")
  expect_error(py_r("1", TRUE, NA), "not NA")
  expect_error(py_r__("1", NA, TRUE), "not NA")
  expect_error(py_conv("1", "py_to_r_typecast", NA), "not NA")
})

test_that("an expression that raises is reported with its Python error", {
  use_py_fixture("py_to_r_dispatch")
  expect_error(py_r("1 / 0"), "ZeroDivisionError")
  expect_error(py_conv("1", "no_such_converter"), "unknown converter")
})

test_that("post-processing hooks: present, missing, failing", {
  use_py_fixture("py_to_r_dispatch")
  arr <- "__R__.new_array([1, 2, 3, 4, 5, 6], (2, 3), None, 13)"
  expect_identical(py_r(arr), matrix(1:6, 2, byrow = TRUE))
  raw <- list(values = 1:6, dim = c(2L, 3L))
  without <- get("py_to_r_postprocessing", asNamespace("Vantorq"))
  without$array <- NULL
  expect_identical(with_py_hooks(without, py_r(arr)), raw)
  expect_identical(with_py_hooks(NULL, py_r(arr)), raw)
  failing <- list(array = function(x) stop("hook broke"))
  expect_output(messages <- utils::capture.output(got <- with_py_hooks(failing, py_r(arr)),
                                                  type = "message"),
                "an error occurred in py_to_r_postprocessing", fixed = TRUE)
  expect_match(paste(messages, collapse = "\n"), "hook broke", fixed = TRUE)
  expect_identical(got, raw)
  seen <- with_py_hooks(list(array = function(x) list(hooked = x)), py_r(arr))
  expect_identical(seen, list(hooked = raw))
})

test_that("deeply nested values end in an R error, not a crash", {
  use_py_fixture("py_to_r_dispatch")
  skip_if_not_installed("callr")
  skip_without_test_entries()
  res <- callr::r(function() {
    library(Vantorq)
    vq_connect()
    vq_run("deep = []\ncur = deep\nfor _ in range(300000):\n    nxt = []\n    cur.append(nxt)\n    cur = nxt")
    count <- function() .Call("Test_py_to_r", "sys.getrefcount(deep[0])", FALSE, TRUE,
                              PACKAGE = "Vantorq")
    vq_run("import sys")
    before <- count()
    r <- lapply(c(FALSE, TRUE), function(s)
      tryCatch(.Call("Test_py_to_r", "deep", s, TRUE, PACKAGE = "Vantorq"),
               error = function(e) conditionMessage(e)))
    ok <- .Call("Test_py_to_r", "[1, [2]]", FALSE, TRUE, PACKAGE = "Vantorq")
    list(r = r, ok = ok, same = identical(before, count()))
  })
  for (r in res$r) expect_match(r, "nested too deeply to convert to R (more than 10000 levels)",
                                fixed = TRUE)
  expect_identical(res$ok, list(1L, list(2L)))
  expect_true(res$same)
})
