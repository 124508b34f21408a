# A latin1 string, and a string marked UTF-8 that is not valid UTF-8.

# Every test here needs the test Python.
skip_if_no_python()

latin1 <- `Encoding<-`("caf\xe9", "latin1")
bad_utf8 <- `Encoding<-`(rawToChar(as.raw(c(0x61, 0xff))), "UTF-8")

test_that("vector elements follow the element conversion table", {
  cases <- list(
    list(c(TRUE, NA, FALSE), "[True, None, False]"),
    list(c(1L, NA, -7L), "[1, None, -7]"),
    list(structure(c(1L, NA), comment = "int"), "[1, None]"),
    list(c(1.5, NA, NaN, -Inf), "[1.5, nan, nan, -inf]"),
    list(c("a", NA, "\u00e9t\u00e9"), "['a', None, 'été']"),
    list(latin1, "['café']"),
    list(structure(c("a", NA), comment = "string"), "[b'a', None]"),
    list(factor(c("hi", "lo", NA, "hi"), levels = c("lo", "hi")), "['hi', 'lo', None, 'hi']"),
    list(character(0), "[]"),
    list(integer(0), "[]")
  )
  for (case in cases) {
    r2py_with("r_vec_to_py_list", case[[1]])
    expect_identical(py_repr("r"), case[[2]], info = deparse(case[[1]]))
    expect_identical(py_text("type(r).__name__"), "list")
  }
  # The "list" hint gives the same plain list through the dispatcher.
  r2py(structure(c(TRUE, NA), comment = "list"))
  expect_identical(py_repr("r"), "[True, None]")
})

test_that("strings and factor labels become bytes while the unicode option is off", {
  with_flag("character_to_py_unicode", 0, {
    r2py_with("r_vec_to_py_list", c("a", NA))
    expect_identical(py_repr("r"), "[b'a', None]")
    r2py_with("r_vec_to_py_list", factor(c("x", "y")))
    expect_identical(py_repr("r"), "[b'x', b'y']")
    r2py("s")
    expect_identical(py_repr("r"), "b's'")
  })
  r2py("s")
  expect_identical(py_repr("r"), "'s'")
})

test_that("both integer codes convert alike and only the helper differs", {
  record_helpers(c("vec_int", "vec_long"), {
    r2py(c(1L, NA))
    r2py(structure(c(1L, NA), comment = "int"))
    with_flag("int_long", 0, r2py(c(1L, NA)))
  })
  expect_identical(py_repr("[(n, list(a[0]), a[1]) for n, a in _calls]"),
                   "[('vec_long', [1, None], None), ('vec_int', [1, None], None), ('vec_int', [1, None], None)]")
})

test_that("length-1 vectors become Python scalars", {
  cases <- list(
    list(TRUE, "True", "bool"), list(NA, "None", "NoneType"),
    list(3L, "3", "int"), list(NA_integer_, "None", "NoneType"),
    list(1.5, "1.5", "float"), list(NA_real_, "nan", "float"),
    list("x", "'x'", "str"), list(NA_character_, "None", "NoneType"),
    list(structure("x", comment = "string"), "b'x'", "bytes"),
    list(factor("lvl"), "'lvl'", "str"), list(factor(NA), "None", "NoneType")
  )
  for (case in cases) {
    r2py(case[[1]])
    expect_identical(py_repr("r"), case[[2]], info = deparse(case[[1]]))
    expect_identical(py_text("type(r).__name__"), case[[3]], info = deparse(case[[1]]))
  }
  expect_error(r2py(as.raw(1)), "TypeError: r_to_py_scalar unkown data type!", fixed = TRUE)
  expect_error(r2py(1i), "ValueError: the transformation of objects of type complex is not implemented yet!",
               fixed = TRUE)
  expect_error(r2py_with("r_to_py_scalar", numeric(0)), "length 0")
})

test_that("the single-type converters check the R type", {
  r2py_with("r_logical_to_py_boolean", NA)
  expect_identical(py_repr("r"), "None")
  r2py_with("r_integer_to_py_long", c(5L, 6L))
  expect_identical(py_repr("r"), "5")
  r2py_with("r_numeric_to_py_double", NaN)
  expect_identical(py_repr("r"), "nan")
  r2py_with("r_character_to_py_string", "a")
  expect_identical(py_repr("r"), "b'a'")
  r2py_with("r_character_to_py_unicode", "a")
  expect_identical(py_repr("r"), "'a'")
  with_flag("character_to_py_unicode", 0, r2py_with("r_character_to_py_unicode", "a"))
  expect_identical(py_repr("r"), "b'a'")

  wrong <- list(
    c("r_logical_to_py_boolean", "logical"), c("r_integer_to_py_long", "integer"),
    c("r_numeric_to_py_double", "numeric"), c("r_character_to_py_string", "character"),
    c("r_character_to_py_unicode", "character"))
  for (w in wrong) {
    expect_error(r2py_with(w[[1]], list(1)), sprintf("%s the provided variable has not type %s!", w[[1]], w[[2]]),
                 fixed = TRUE)
  }
  expect_error(r2py_with("r_integer_to_py_long", factor("a")), "has not type integer!", fixed = TRUE)
  expect_error(r2py_with("r_logical_to_py_boolean", logical(0)), "has length 0!", fixed = TRUE)
})

test_that("a string that is not valid UTF-8 raises an error naming the element", {
  vq_run("r = 'untouched'")
  attempts <- list(
    function() r2py(c("a", bad_utf8)),
    function() r2py(bad_utf8),
    function() call_entry("Test_r_to_py_tuple", c("a", "b", bad_utf8), "r", PACKAGE = "Vantorq"),
    function() call_entry("Test_r_to_py_dict", c("k", "l"), list(1, bad_utf8), "r", PACKAGE = "Vantorq"),
    function() call_entry("Test_r_to_py_dict", c("k", bad_utf8), c(1, 2), "r", PACKAGE = "Vantorq"),
    function() r2py(list(x = 1, y = list(bad_utf8, 2))))
  for (attempt in attempts) {
    e <- error_of(attempt())
    expect_s3_class(e, "vantorq_python_error")
    expect_identical(e$type, "UnicodeDecodeError")
    expect_match(conditionMessage(e), "element [0-9]+ could not be converted: UnicodeDecodeError")
  }
  # Nothing was stored and nothing is left pending.
  expect_identical(py_repr("r"), "'untouched'")
  expect_identical(py_repr("__import__('sys').exc_info()[0]"), "None")
  # Bytes take any text as it is.
  r2py(structure(bad_utf8, comment = "string"))
  expect_identical(py_repr("r"), "b'a\\xff'")
})

test_that("a builder without a helper for the element code returns the values list", {
  tlist_helpers <- paste0("tlist_", c("bool", "int", "long", "float", "string", "unicode"))
  record_helpers(tlist_helpers, {
    call_entry("Test_Py_Tlist", c(1, 2), 2L, "r", PACKAGE = "Vantorq")
    expect_py("type(r) is list and r == [1.0, 2.0]")
    call_entry("Test_Py_Tlist", c(1, 2), 14L, "r", PACKAGE = "Vantorq")
    expect_py("type(r).__name__ == 'Vantorq.tlist'")
  })
  expect_identical(py_repr("[n for n, a in _calls]"), "['tlist_float']")
})
