# Converts with each of list, tuple and the dict of the items (by position),
# which share the per-code rules.
seq_as <- function(items, code) {
  list(list = py_conv(items, "py_list_to_r_vec", code),
       tuple = py_conv(sprintf("tuple(%s)", items), "py_tuple_to_r_vec", code),
       dict = unname(py_conv(sprintf("{str(k): v for k, v in enumerate(%s)}", items),
                             "py_dict_to_r_vec", code)))
}

test_that("each accepted code gives its R vector type, None giving NA", {
  use_py_fixture("py_to_r_sequences")
  cases <- list(
    list("[1, None, 3]", 13L, c(1L, NA, 3L)),
    list("[1, None, 3]", 12L, c(1L, NA, 3L)),
    list("[1.5, None]", 14L, c(1.5, NA)),
    list("[float('nan'), float('inf')]", 14L, c(NaN, Inf)),
    list("[1, 2]", 14L, c(1, 2)),
    list("[True, None, False]", 10L, c(TRUE, NA, FALSE)),
    list("[1, 0, '', 'a', [], [0]]", 10L, c(TRUE, FALSE, FALSE, TRUE, FALSE, TRUE)),
    list("[b'a', u'b', None]", 16L, c("a", "b", NA)),
    list("[2.9, -2.9, 2147483647.0, -2147483647.5]", 13L, c(2L, -2L, 2147483647L, -2147483647L)),
    list("[2147483647, -2147483647]", 13L, c(2147483647L, -2147483647L)),
    list("[float('nan')]", 13L, NA_integer_),
    list("[]", 10L, logical(0)), list("[]", 12L, integer(0)), list("[]", 13L, integer(0)),
    list("[]", 14L, numeric(0)), list("[]", 16L, character(0)),
    list("[1, 2]", 0L, NULL), list("[]", 0L, NULL))
  for (case in cases) {
    got <- seq_as(case[[1]], case[[2]])
    info <- paste(case[[1]], case[[2]])
    expect_identical(got$list, case[[3]], info = info)
    expect_identical(got$tuple, case[[3]], info = info)
    expect_identical(got$dict, case[[3]], info = info)
  }
})

test_that("with an explicit integer code, integers outside R's range become NA with one warning per element", {
  use_py_fixture("py_to_r_sequences")
  cases <- list(
    list("[2**31]", NA_integer_, 1L), list("[-2147483648]", NA_integer_, 1L),
    list("[2**70, 1, -2**70]", c(NA, 1L, NA), 2L), list("[1e10]", NA_integer_, 1L),
    list("[-2147483648.0]", NA_integer_, 1L), list("[2147483647.5]", NA_integer_, 1L), list("[1, 2**40, 2**40]", c(1L, NA, NA), 2L))
  for (code in c(12L, 13L)) for (case in cases) {
    warnings <- character(0)
    got <- withCallingHandlers(py_conv(case[[1]], "py_list_to_r_vec", code), warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
    expect_identical(got, case[[2]], info = case[[1]])
    expect_identical(warnings, rep(int_range, case[[3]]), info = case[[1]])
  }
  expect_silent(py_conv("[float('nan'), None]", "py_list_to_r_vec", 13L))
})

test_that("string elements are made UTF-8, byte strings taken byte for byte", {
  use_py_fixture("py_to_r_sequences")
  uni <- py_conv("['h\u00e9']", "py_list_to_r_vec", 16L)
  raw <- py_conv("['h\u00e9'.encode('utf-8')]", "py_list_to_r_vec", 16L)
  expect_identical(uni, "h\u00e9")
  expect_identical(Encoding(uni), "UTF-8")
  expect_identical(Encoding(raw), "UTF-8")
  expect_identical(charToRaw(raw), charToRaw(enc2utf8("h\u00e9")))
  expect_identical(py_conv("['\u4e2d\u6587', '\U0001F600']", "py_list_to_r_vec", 16L),
                   c("\u4e2d\u6587", "\U0001F600"))
})

test_that("conversion errors name the rule that failed and return nothing", {
  use_py_fixture("py_to_r_sequences")
  cases <- list(
    list("['a', 1]", 16L, "in py_to_c_string!\n"),
    list("[1, 'a']", 13L, "in py_to_r_integer the provided object is of type 'str'!\n"),
    list("[True]", 13L, "in py_to_r_integer the provided object is of type 'bool'!\n"),
    list("[np.int64(1)]", 13L, "in py_to_r_integer the provided object is of type 'numpy.int64'!\n"),
    list("[1, 'a']", 14L, "element 2 of a double sequence is not a number"),
    list("[Truthless()]", 10L, "RuntimeError: no truth"),
    list("['a\\x00b']", 16L, "embedded nul"),
    list("['\\ud800']", 16L, "UnicodeEncodeError"))
  for (case in cases) for (form in c("list", "tuple", "dict"))
    expect_error(seq_as(case[[1]], case[[2]])[[form]], case[[3]], fixed = TRUE,
                 info = paste(form, case[[1]]))
  for (code in c(-1L, 2L, 11L, 17L, 99L)) {
    expect_error(py_conv("[1]", "py_list_to_r_vec", code), "in py_list_to_r_vec\n", fixed = TRUE)
    expect_error(py_conv("(1,)", "py_tuple_to_r_vec", code), "in py_list_to_r_vec\n", fixed = TRUE)
    expect_error(py_conv("{'a': 1}", "py_dict_to_r_vec", code),
                 "in py_dict_to_r_vec (ERROR CODE 0001)!\n", fixed = TRUE)
  }
})

test_that("dicts become named vectors, keys giving the names", {
  use_py_fixture("py_to_r_sequences")
  expect_identical(py_conv("{'a': 1, 'b': 2}", "py_dict_to_r_vec", 13L), c(a = 1L, b = 2L))
  expect_identical(py_conv("{'a': 'x', 'b': None}", "py_dict_to_r_vec", 16L), c(a = "x", b = NA))
  expect_identical(py_conv("{1: 1.5, 'b': 2.5, b'c': 3.5}", "py_dict_to_r_vec", 14L),
                   c("1" = 1.5, b = 2.5, c = 3.5))
  expect_identical(py_conv("{True: 1}", "py_dict_to_r_vec", 13L), c("TRUE" = 1L))
  nm <- names(py_conv("{'\u00e9': 1}", "py_dict_to_r_vec", 13L))
  expect_identical(nm, "\u00e9")
  expect_identical(Encoding(nm), "UTF-8")
  expect_identical(py_conv("{}", "py_dict_to_r_vec", 13L), structure(integer(0), names = character(0)))
  expect_null(py_conv("{'a': 1}", "py_dict_to_r_vec", 0L))
  expect_error(py_conv("{'a': 'x', 'b': 2}", "py_dict_to_r_vec", 16L), "in py_to_c_string!\n",
               fixed = TRUE)
})

test_that("scalar readers", {
  use_py_fixture("py_to_r_sequences")
  expect_identical(py_conv("5", "py_to_c_integer"), 5L)
  expect_identical(py_conv("-2.9", "py_to_c_integer"), -2L)
  expect_warning(expect_identical(py_conv("2**70", "py_to_c_integer"), NA_integer_), int_range)
  expect_error(py_conv("'5'", "py_to_c_integer"),
               "in py_to_r_integer the provided object is of type 'str'!\n", fixed = TRUE)
  expect_identical(py_conv("b'abc'", "py_to_c_string"), "abc")
  expect_identical(py_conv("'h\u00e9'", "py_to_c_string"), "h\u00e9")
  expect_error(py_conv("None", "py_to_c_string"), "in py_to_c_string!\n", fixed = TRUE)
})

test_that("typed shapes carry their element type code", {
  use_py_fixture("py_to_r_sequences")
  expect_identical(py_conv("__R__.tlist_float([1.0, None])", "py_tlist_to_r_vector"), c(1, NA))
  expect_identical(py_conv("__R__.ttuple_bool([True])", "py_ttuple_to_r_vector"), TRUE)
  expect_identical(py_conv("__R__.tlist_unicode(['a'])", "py_tlist_to_r_vector"), "a")
  expect_null(py_conv("TL([1, 2], 0)", "py_tlist_to_r_vector"))
  expect_null(py_conv("TT([1, 2], 0)", "py_ttuple_to_r_vector"))
  # A method that fails or does not give an int is read as code -1.
  expect_error(py_conv("BadTList([1])", "py_tlist_to_r_vector"), "in py_list_to_r_vec\n", fixed = TRUE)
  expect_error(py_conv("TextTList([1])", "py_tlist_to_r_vector"), "in py_list_to_r_vec\n", fixed = TRUE)
  expect_error(py_r("[BadTList([1])]"), "in py_list_to_r_vec\n", fixed = TRUE)
})

test_that("vectors carry names when they say so", {
  use_py_fixture("py_to_r_sequences")
  expect_identical(py_conv("__R__.vec_float([1.0, 2.0], ['x', 'y'])", "py_vector_to_r_vec"),
                   c(x = 1, y = 2))
  expect_identical(py_conv("__R__.vec_float([1.0, 2.0], None)", "py_vector_to_r_vec"), c(1, 2))
  expect_identical(py_conv("__R__.vec_int([1, 2], ['x', None])", "py_vector_to_r_vec"),
                   structure(1:2, names = c("x", NA)))
  expect_null(py_conv("VEC([1], 0, ['a'])", "py_vector_to_r_vec"))
  expect_identical(py_conv("__R__.vec_int([1], ['a'])", "has_names"), 1L)
  expect_identical(py_conv("__R__.vec_int([1], None)", "has_names"), 0L)
  expect_identical(py_conv("BadNames([1], 13, ['a'])", "has_names"), -1L)
  expect_error(py_r("BadNames([1], 13, ['a'])"),
               "Vantorq.vector._has_names() failed: ValueError: no names today", fixed = TRUE)
  expect_error(py_r("LostNames([1], 13, ['a'])"), "AttributeError: names are gone", fixed = TRUE)
  expect_identical(py_conv("(['a', 'b'], [1, 2])", "py_vec_to_r_vec", 13L), c(a = 1L, b = 2L))
  expect_null(py_conv("(['a'], [1])", "py_vec_to_r_vec", 0L))
})

test_that("numpy vectors go through the helper's typed list", {
  use_py_fixture("py_to_r_sequences")
  expect_identical(py_conv("np.array([1, 2, 3])", "py_numpy_vector_to_r_vector"), 1:3)
  expect_identical(py_conv("np.array([1.5, np.nan])", "py_numpy_vector_to_r_vector"), c(1.5, NaN))
  expect_identical(py_conv("np.array([True, False])", "py_numpy_vector_to_r_vector"), c(TRUE, FALSE))
  expect_identical(py_conv("np.array(['a', '\u00e9'])", "py_numpy_vector_to_r_vector"), c("a", "\u00e9"))
  expect_identical(py_conv("np.float32(0.5)", "py_numpy_vector_to_r_vector"), 0.5)
  expect_identical(py_conv("np.zeros(0)", "py_numpy_vector_to_r_vector"), numeric(0))
  # Integers beyond R's integer range come back as doubles, complex numbers
  # as R complex values.
  expect_identical(py_conv("np.array([1, 2**40], dtype=np.int64)", "py_numpy_vector_to_r_vector"), c(1, 2^40))
  expect_identical(py_conv("np.array([1j])", "py_numpy_vector_to_r_vector"), 1i)
  expect_error(py_conv("np.zeros(1, dtype='V4')", "py_numpy_vector_to_r_vector"),
               "__R__.numpy_vector_to_tlist failed: TypeError", fixed = TRUE)
})

test_that("a missing object is reported on the console and gives NULL", {
  use_py_fixture("py_to_r_sequences")
  msgs <- c(py_tlist_to_r_vector = "py_list_to_r_vec is NULL!",
            py_ttuple_to_r_vector = "py_ttuple_to_r_vector is NULL!",
            py_vector_to_r_vec = "py_vector_to_r_vec is NULL!")
  for (fn in names(msgs))
    expect_output(expect_null(py_conv(NA_character_, fn)), msgs[[fn]], fixed = TRUE)
})
