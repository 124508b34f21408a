# Every test here needs the test Python.
skip_if_no_python()

tuple_of <- function(x, name = "r") invisible(call_entry("Test_r_to_py_tuple", x, name, PACKAGE = "Vantorq"))
dict_of <- function(keys, values, name = "r") {
  invisible(call_entry("Test_r_to_py_dict", keys, values, name, PACKAGE = "Vantorq"))
}
plain_list_of <- function(x, name = "r") invisible(call_entry("Test_r_to_py_list", x, name, PACKAGE = "Vantorq"))

test_that("r_to_py_tuple converts atomic elements itself and list elements by the dispatcher", {
  cases <- list(
    list(NULL, "()"), list(list(), "()"), list(complex(0), "()"),
    list(c(TRUE, NA, FALSE), "(True, None, False)"),
    list(c(1L, NA), "(1, None)"),
    list(structure(c(1L, 2L), comment = "int"), "(1, 2)"),
    list(c(1.5, NA), "(1.5, nan)"),
    list(c("a", NA), "('a', None)"),
    list(structure(c("a", NA), comment = "string"), "(b'a', None)"),
    list(list(2, list(k = 1)), "(2.0, {'k': 1.0})"),
    list(list(NULL, 1:2), "(None, Vantorq.vector<long>([1, 2]))")
  )
  for (case in cases) {
    tuple_of(case[[1]])
    expect_identical(py_repr("r"), case[[2]], info = deparse(case[[1]]))
    expect_identical(py_text("type(r).__name__"), "tuple")
  }
  with_flag("character_to_py_unicode", 0, tuple_of(c("a", "b")))
  expect_identical(py_repr("r"), "(b'a', b'b')")
  # The call inside an expression has no Python form: an error, not None.
  expect_error(tuple_of(expression(1 + 2)), "'call' has no Python form", fixed = TRUE)
})

test_that("r_to_py_tuple rejects complex and non-vector values", {
  expect_error(tuple_of(1i), "in r_to_py_tuple\n     conversion of type complex isn't supported jet!", fixed = TRUE)
  expect_error(tuple_of(sum), "in r_to_py_tuple\n     unkown data type!\n\n", fixed = TRUE)
  expect_error(tuple_of(pairlist(a = 1)), "in r_to_py_tuple\n     unkown data type!\n\n", fixed = TRUE)
  e <- new.env()
  assign("a", 1, envir = e)
  expect_error(tuple_of(e), "in r_to_py_tuple\n     unkown data type!\n\n", fixed = TRUE)
  # Factors and raw vectors fail on R's own element access.
  expect_error(tuple_of(factor("a")), "VECTOR_ELT")
  expect_error(tuple_of(as.raw(1:2)), "VECTOR_ELT")
})

test_that("r_to_py_dict pairs keys with values in order, later keys replacing earlier ones", {
  dict_of(c("a", "a", "b"), list(1, 2, 3))
  expect_identical(py_repr("r"), "{'a': 2.0, 'b': 3.0}")
  dict_of(c("x", "y"), c(TRUE, NA))
  expect_identical(py_repr("r"), "{'x': True, 'y': None}")
  dict_of(c("x", "y"), c(1L, NA))
  expect_identical(py_repr("r"), "{'x': 1, 'y': None}")
  dict_of(c("s", NA), c("v", NA))
  expect_identical(py_repr("r"), "{'s': 'v', None: None}")
  # The "string" hint is not consulted for dict values.
  dict_of("s", structure("v", comment = "string"))
  expect_identical(py_repr("r"), "{'s': 'v'}")
  dict_of(c("n", "l"), list(NULL, list(1, "z")))
  expect_identical(py_repr("r"), "{'n': None, 'l': [1.0, 'z']}")
  dict_of(character(0), list())
  expect_identical(py_repr("r"), "{}")
  dict_of(NULL, integer(0))
  expect_identical(py_repr("r"), "{}")
  with_flag("character_to_py_unicode", 0, dict_of(c("k", "l"), c("v", "w")))
  expect_identical(py_repr("r"), "{b'k': b'v', b'l': b'w'}")
  # A dict made at its final size: repeated keys still replace in place.
  dict_of(sprintf("k%d", c(1:150, 1:50)), 1:200)
  expect_identical(py_repr("(len(r), r['k1'], r['k50'], r['k51'], list(r)[:2], list(r)[-1])"),
                   "(150, 151, 200, 51, ['k1', 'k2'], 'k150')")
})

test_that("r_to_py_dict rejects complex values, non-vectors and missing keys", {
  expect_error(dict_of(character(0), complex(0)), "in r_to_py_dict\n     conversion of type complex isn't supported jet!",
               fixed = TRUE)
  expect_error(dict_of("a", 1i), "conversion of type complex isn't supported jet!", fixed = TRUE)
  expect_error(dict_of(character(0), NULL), "in r_to_py_dict\n     unkown data type!\n\n", fixed = TRUE)
  expect_error(dict_of("f", sum), "in r_to_py_dict\n     unkown data type!\n\n", fixed = TRUE)
  expect_error(dict_of(NULL, list(1)), "STRING_ELT")
  expect_error(dict_of(1:2, list(1, 2)), "STRING_ELT")
  expect_error(dict_of("a", list(1, 2)), "1 keys for 2 values", fixed = TRUE)
})

test_that("r_list_to_py_list converts each element by its own shape", {
  r2py_with("r_list_to_py_list", list(NULL, 1:3, NULL, list(a = 1), "s"))
  expect_py("r[0] is None and type(r[1]).__name__ == 'Vantorq.vector' and list(r[1]) == [1, 2, 3]")
  expect_py("r[2] is None and r[3] == {'a': 1.0} and r[4] == 's' and len(r) == 5")
  # An element without a Python form is an error naming its class, not None.
  expect_error(r2py_with("r_list_to_py_list", list(1, new.env())), "'environment'", fixed = TRUE)
  r2py_with("r_list_to_py_list", structure(list(1, 2), names = c("a", "b"), comment = "tuple"))
  expect_identical(py_repr("r"), "[1.0, 2.0]")
  r2py_with("r_list_to_py_list", list())
  expect_identical(py_repr("r"), "[]")
})

test_that("r_to_py_list flattens vectors and lists and refuses other shapes", {
  cases <- list(
    list(NULL, "None"), list(2.5, "[2.5]"), list(c(a = 1L, b = NA), "[1, None]"),
    list(structure(c("p", "q"), comment = "numpy"), "['p', 'q']"),
    list(list(a = 1, b = list(c = "x")), "[1.0, {'c': 'x'}]"),
    list(structure(list(i = 1L, j = 1L), class = "simple_triplet_matrix"), "[1, 1]"),
    list(structure(list(value = "S", children = list()), class = "Tree"), "['S', []]")
  )
  for (case in cases) {
    plain_list_of(case[[1]])
    expect_identical(py_repr("r"), case[[2]], info = deparse(case[[1]]))
  }
  for (bad in list(matrix(1:4, 2), data.frame(a = 1), array(1:2, 2), new.env(), sum)) {
    expect_error(plain_list_of(bad), "TypeError: in r_to_py_list object is no list nor a vector!", fixed = TRUE)
  }
})

test_that("nesting converts to any reasonable depth and too deep is an error, not a crash", {
  x <- NULL
  for (k in 1:500) x <- list(x)
  r2py(x)
  expect_py("(lambda f: f(f, r, 0))(lambda f, y, d: d if y is None else f(f, y[0], d + 1)) == 500", "len(r)")
  for (k in 1:10000) x <- list(x)
  expect_error(r2py(x), "nested more than 10000 levels deep", fixed = TRUE)
})
