# R-side classification: container codes, element types, class names, type
# hints and the small inspection entry points.

hinted <- function(x, ...) {
  comment(x) <- c(...)
  x
}
slam <- function(...) {
  hinted(structure(list(i = 1L, j = 1L, v = 1, nrow = 1L, ncol = 1L, dimnames = NULL),
                   class = "simple_triplet_matrix"), ...)
}
tree <- function(cls = "Tree") {
  structure(list(value = "S", children = list("a")), class = cls)
}

with_option <- function(setter, getter, value, code) {
  saved <- voc_call(getter)
  on.exit(voc_call(setter, saved))
  voc_call(setter, value)
  force(code)
}

container_cases <- list(
  # handles' R side
  list("Vantorq_Object list", structure(list(), class = "Vantorq_Object"), 700L),
  list("class prefix, not first", structure(1, class = c("foo", "Vantorq_ObjectX")), 700L),
  list("Vantorq_Object environment", structure(new.env(), class = "Vantorq_Object"), 700L),
  list("S4 object of that class", s4_object("Vantorq_Object"), 0L),
  # matrices
  list("matrix", matrix(1:4, 2), 200L),
  list("list matrix", matrix(list(1, 2, 3, 4), 2), 200L),
  list("matrix, list", hinted(matrix(1:4, 2), "list"), 210L),
  list("matrix, numpy", hinted(matrix(1:4, 2), "numpy"), 220L),
  list("matrix, cvxopt", hinted(matrix(1:4, 2), "cvxopt"), 230L),
  list("matrix, cvxopt beats nothing but comes after numpy",
       hinted(matrix(1:4, 2), "cvxopt", "numpy"), 220L),
  list("matrix, list beats numpy", hinted(matrix(1:4, 2), "numpy", "list"), 210L),
  list("matrix, tuple ignored", hinted(matrix(1:4, 2), "tuple"), 200L),
  # arrays
  list("3-d array", array(1:24, 2:4), 300L),
  list("1-d array", array(1:3), 300L),
  list("3-d array, numpy", hinted(array(1:24, 2:4), "numpy"), 310L),
  list("1-d array, numpy", hinted(array(1:3), "numpy"), 310L),
  # data frames
  list("data frame", data.frame(a = 1:2), 500L),
  list("data frame, pandas", hinted(data.frame(a = 1:2), "pandas"), 510L),
  # trees
  list("Tree", tree(), 410L),
  list("Tree only second class", tree(c("X", "Tree")), 430L),
  # lists
  list("unnamed list", list(1, "a"), 400L),
  list("empty list", list(), 400L),
  list("unnamed list, tuple", hinted(list(1, "a"), "tuple"), 401L),
  list("named list", list(a = 1, b = 2), 430L),
  list("named list, tuple", hinted(list(a = 1), "tuple"), 430L),
  # simple triplet matrices
  list("slam", slam(), 420L),
  list("slam, cvxopt", slam("cvxopt"), 421L),
  list("slam, scibsr", slam("scibsr"), 422L),
  list("slam, scicoo", slam("scicoo"), 423L),
  list("slam, scicsc", slam("scicsc"), 424L),
  list("slam, scicsr", slam("scicsr"), 425L),
  list("slam, scidia", slam("scidia"), 426L),
  list("slam, scidok", slam("scidok"), 427L),
  list("slam, scilil", slam("scilil"), 428L),
  list("slam, scicsr and cvxopt", slam("scicsr", "cvxopt"), 421L),
  list("slam, scilil and scicoo", slam("scilil", "scicoo"), 423L),
  list("slam, pandas ignored", slam("pandas"), 420L),
  # atomic vectors
  list("double scalar", 1, 110L),
  list("logical scalar", TRUE, 110L),
  list("character scalar", "a", 110L),
  list("complex scalar", 1i, 110L),
  list("factor scalar", factor("a"), 110L),
  list("scalar with an ordinary comment", hinted(1, "a note"), 110L),
  list("scalar, vector", hinted(1, "vector"), 100L),
  list("scalar, numpy", hinted(1, "numpy"), 140L),
  list("scalar, list", hinted(1, "list"), 150L),
  list("scalar, tlist", hinted(1, "tlist"), 120L),
  list("scalar, tuple", hinted(1, "tuple"), 160L),
  list("scalar, ttuple (not a scalar hint)", hinted(1, "ttuple"), 110L),
  list("vector", c(1, 2, 3), 100L),
  list("empty vector", numeric(0), 100L),
  list("named vector", c(a = 1, b = 2), 100L),
  list("factor", factor(c("a", "b")), 100L),
  list("raw vector", as.raw(1:3), 100L),
  list("expression vector", expression(1, 2), 100L),
  list("vector, ttuple", hinted(c(1, 2, 3), "ttuple"), 130L),
  list("vector, numpy", hinted(c(1, 2), "numpy"), 140L),
  list("vector, list and tuple", hinted(c(1, 2), "tuple", "list"), 150L),
  list("vector, tlist beats tuple", hinted(c(1, 2), "tuple", "tlist"), 120L),
  list("vector, tuple beats ttuple", hinted(c(1, 2), "ttuple", "tuple"), 160L),
  list("vector, ttuple beats numpy", hinted(c(1, 2), "numpy", "ttuple"), 130L),
  list("vector, hint words are whole and case-sensitive",
       hinted(c(1, 2), "Numpy", "numpy2", " tuple"), 100L),
  # the rest
  list("environment", new.env(), 600L),
  list("global environment", globalenv(), 600L),
  list("function", function(x) x, 0L),
  list("builtin", sum, 0L),
  list("symbol", quote(x), 0L),
  list("call", quote(f(x)), 0L),
  list("pairlist", pairlist(a = 1), 0L)
)

test_that("r_container_type gives the container code of each shape", {
  for (case in container_cases) {
    expect_identical(voc_call("r_container_type", case[[2]]), case[[3]], info = case[[1]])
  }
})

test_that("r_container_type answers NULL for NULL", {
  expect_null(voc_call("r_container_type", NULL))
})

test_that("with the vector-to-list option on, every plain vector is a list", {
  with_option("set_vec_to_list_flag", "get_vec_to_list_flag", 1L, {
    expect_identical(voc_call("r_container_type", 1), 150L)
    expect_identical(voc_call("r_container_type", hinted(c(1, 2), "numpy")), 150L)
    expect_identical(voc_call("r_container_type", hinted(c(1, 2), "ttuple")), 150L)
    expect_identical(voc_call("r_container_type", matrix(1:4, 2)), 200L)
    expect_identical(voc_call("r_container_type", list(1)), 400L)
  })
})

type_cases <- list(
  list("logical", c(TRUE, NA), "logical", 10L),
  list("integer", 1:2, "long", 13L),
  list("integer, int", hinted(1:2, "int"), "int", 12L),
  list("integer matrix", matrix(1:4, 2), "long", 13L),
  list("double", c(1.5, NA), "numeric", 14L),
  list("character", "a", "unicode", 17L),
  list("character, string", hinted("a", "string"), "string", 16L),
  list("factor", factor(c("lo", "hi")), "factor", 11L),
  list("int hint on a double", hinted(1, "int"), "numeric", 14L),
  list("list", list(1), NULL, -1L),
  list("raw", as.raw(1), NULL, -1L),
  list("NULL", NULL, NULL, -1L),
  list("function", sum, NULL, -1L),
  list("environment", globalenv(), NULL, -1L)
)

test_that("r_get_type_name and the element type code agree on every type", {
  skip_without_test_entries()
  for (case in type_cases) {
    expect_identical(voc_call("r_get_type_name", case[[2]]), case[[3]], info = case[[1]])
    expect_identical(voc_call("Test_r_type_code", case[[2]]), case[[4]], info = case[[1]])
  }
})

test_that("a complex vector is named 'complex' but has no element type code", {
  skip_without_test_entries()
  expect_identical(voc_call("r_get_type_name", c(1i, 2)), "complex")
  expect_error(voc_call("Test_r_type_code", 1i),
               "ValueError: the transformation of objects of type complex is not implemented yet!",
               fixed = TRUE)
})

test_that("the options steer integer and character types, hints override them", {
  skip_without_test_entries()
  with_option("set_int_long_flag", "get_int_long_flag", 0L, {
    expect_identical(voc_call("r_get_type_name", 1:2), "int")
    expect_identical(voc_call("Test_r_type_code", 1:2), 12L)
    expect_identical(voc_call("Test_r_type_code", hinted(1:2, "int")), 12L)
  })
  with_option("set_character_to_py_unicode_flag", "get_character_to_py_unicode_flag", 0L, {
    expect_identical(voc_call("r_get_type_name", "a"), "string")
    expect_identical(voc_call("Test_r_type_code", "a"), 16L)
  })
})

test_that("r_get_class_name gives shape and class names", {
  cases <- list(
    list(matrix(1:4, 2), c("matrix", "integer")),
    list(array(1, c(2, 2, 2)), c("array", "numeric")),
    list(array(1:3), c("array", "integer")),
    list(matrix(list(1, 2), 1), "matrix"),
    list(structure(matrix(1:4, 2), class = "foo"), c("matrix", "foo")),
    list(data.frame(a = 1), "data.frame"),
    list(factor("a"), "factor"),
    list(TRUE, "logical"),
    list("a", "character"),
    list(1i, "complex"),
    list(2.5, "numeric"),
    list(list(1), NULL),
    list(NULL, NULL),
    list(sum, NULL)
  )
  for (case in cases) {
    expect_identical(voc_call("r_get_class_name", case[[1]]), case[[2]],
                     info = deparse(case[[1]])[1])
  }
})

test_that("type hints are read, set and appended on the object itself", {
  x <- c(1, 2)
  expect_null(voc_call("get_typehint", x))
  expect_identical(voc_call("set_typehint", x, c("a", "b")), x)
  expect_identical(comment(x), c("a", "b"))
  expect_identical(voc_call("get_typehint", x), c("a", "b"))

  y <- voc_call("Test_add_typehint", x, "numpy")
  expect_identical(comment(x), c("a", "b", "numpy"))
  expect_identical(comment(y), c("a", "b", "numpy"))
  expect_identical(voc_call("r_container_type", x), 140L)
  voc_call("Test_add_typehint", x, c("numpy", "ignored"))
  expect_identical(comment(x), c("a", "b", "numpy", "numpy"))

  z <- c(3, 4)
  voc_call("Test_add_typehint", z, "tuple")
  expect_identical(comment(z), "tuple")

  voc_call("set_typehint", x, character(0))
  expect_null(comment(x))
  voc_call("set_typehint", z, NULL)
  expect_null(comment(z))
})

test_that("bad hints are refused", {
  x <- c(1, 2)
  expect_error(voc_call("set_typehint", x, 1))
  expect_error(voc_call("set_typehint", NULL, "numpy"))
  expect_error(voc_call("Test_add_typehint", x, character(0)))
  expect_error(voc_call("Test_add_typehint", x, 1))
  expect_error(voc_call("Test_add_typehint", NULL, "numpy"))
  expect_null(comment(x))
})

test_that("attributes, dimensions and names are read as R keeps them", {
  x <- structure(1:2, names = c("a", "b"), foo = "bar")
  expect_identical(as.list(voc_call("get_attributes", x)), list(names = c("a", "b"), foo = "bar"))
  expect_null(voc_call("get_attributes", 1))
  expect_identical(voc_call("get_dimension", matrix(1:6, 2)), c(2L, 3L))
  expect_null(voc_call("get_dimension", 1:6))
  expect_identical(voc_call("get_names", x), c("a", "b"))
  expect_identical(voc_call("get_names", pairlist(p = 1, q = 2)), c("p", "q"))
  expect_null(voc_call("get_names", 1))
})

test_that("test_r_flags prints the predicate report line by line", {
  expected <- c(
    "IS_NULL: 0", "IS_LOGICAL: 0", "IS_INTEGER: 1", "IS_NUMERIC: 0", "IS_CHARACTER: 0",
    "isComplex: 0", "IS_LIST: 1",
    "isArray       : 0", "isComplex     : 0", "isEnvironment : 0", "isExpression  : 0",
    "isFactor      : 0", "isFrame       : 0", "isFunction    : 0", "isInteger     : 1",
    "isLanguage    : 0", "isList        : 0", "isLogical     : 0", "isSymbol      : 0",
    "isMatrix      : 0", "isNewList     : 0", "isNull        : 0", "isNumeric     : 1",
    "isNumber      : 1", "isObject      : 0", "isOrdered     : 0", "isPairList    : 0",
    "isPrimitive   : 0", "isReal        : 0", "isS4          : 0", "isString      : 0",
    "isTs          : 0", "isUnordered   : 0", "isUserBinop   : 0", "isValidString : 0",
    "isValidStringF: 0", "isVector      : 1", "isVectorAtomic: 1", "isVectorizable: 0",
    "isVectorList  : 0")
  result <- "unset"
  out <- capture.output(result <- voc_call("test_r_flags", 1L))
  expect_identical(out, expected)
  expect_null(result)

  out <- capture.output(voc_call("test_r_flags", NULL))
  expect_identical(out[c(1, 22)], c("IS_NULL: 0", "isNull        : 1"))
})

test_that("get_class_name names each kind of object", {
  skip_without_test_entries()
  cases <- list(
    list(NULL, "unknown.len0"),
    list(structure(list(), class = "Vantorq_Object"), "Vantorq_Object"),
    list(TRUE, "logical"), list(logical(0), "vector.logical"),
    list(1L, "long"), list(1:3, "vector.long"),
    list(hinted(1L, "int"), "integer"), list(hinted(1:3, "int"), "vector.integer"),
    list(1, "numeric"), list(c(1, 2), "vector.numeric"),
    list("a", "unicode"), list(c("a", "b"), "vector.unicode"),
    list(hinted("a", "string"), "string"), list(hinted(c("a", "b"), "string"), "vector.string"),
    list(hinted("a", "bytes"), "bytes"), list(hinted(c("a", "b"), "bytes"), "vector.bytes"),
    list(hinted("a", "bytes", "string"), "string"),
    list(1i, "complex"), list(c(1i, 2i), "vector.complex"),
    list(factor(c("a", "b")), "vector.long"),
    list(matrix(1:4, 2), "matrix"), list(array(1:8, c(2, 2, 2)), "array"),
    list(array(1:3), "array"),
    list(data.frame(a = 1), "data.frame"),
    list(list(a = 1), "named.list"), list(list(1), "list"), list(list(), "list"),
    list(as.raw(1), "list"), list(expression(1), "list"),
    list(new.env(), "unknown.len0"), list(list2env(list(a = 1)), "unknown"),
    list(function(x) x, "unknown"), list(quote(x), "unknown")
  )
  for (case in cases) {
    expect_identical(voc_call("Test_get_class_name", case[[1]]), case[[2]],
                     info = deparse(case[[1]])[1])
  }
})

test_that("kind names depend on hints only, not on the options", {
  skip_without_test_entries()
  with_option("set_int_long_flag", "get_int_long_flag", 0L, {
    expect_identical(voc_call("Test_get_class_name", 1L), "long")
  })
  with_option("set_character_to_py_unicode_flag", "get_character_to_py_unicode_flag", 0L, {
    expect_identical(voc_call("Test_get_class_name_vec", "a"), "unicode")
  })
})

test_that("get_class_name_vec has no name for other vectors", {
  skip_without_test_entries()
  expect_identical(voc_call("Test_get_class_name_vec", 1:3), "vector.long")
  expect_identical(voc_call("Test_get_class_name_vec", list(1)), NA_character_)
  expect_identical(voc_call("Test_get_class_name_vec", as.raw(1)), NA_character_)
})
