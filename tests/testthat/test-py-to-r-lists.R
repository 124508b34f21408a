test_that("lists, tuples and dicts become R lists element by element", {
  use_py_fixture("py_to_r_lists")
  cases <- list(
    list("[1, None, 'a']", "py_list_to_r_list", 0L, list(1L, NULL, "a")),
    list("[[1, 2], [3]]", "py_list_to_r_list", 1L, list(c(1L, 2L), 3L)),
    list("[[1, 2], [3]]", "py_list_to_r_list", 0L, list(list(1L, 2L), list(3L))),
    list("[True, (None,)]", "py_list_to_r_list", 1L, list(TRUE, NULL)),
    list("(1, None)", "py_tuple_to_r_list", 0L, list(1L, NULL)),
    list("()", "py_tuple_to_r_list", 0L, list()),
    list("{'a': 1, 'b': None}", "py_dict_to_r_list", 0L, list(a = 1L, b = NULL)),
    list("{'x': [1, 2]}", "py_dict_to_r_list", 1L, list(x = c(1L, 2L))),
    list("{'x': [1, 2]}", "py_dict_to_r_list", 0L, list(x = list(1L, 2L))),
    list("{}", "py_dict_to_r_list", 1L, structure(list(), names = character(0))),
    # other keys are named by R's text for their converted value
    list("{2: 'a', None: 'b', True: 'c', (1, 2): 'd', 1.5: 'e'}", "py_dict_to_r_list", 1L,
         list(`2` = "a", `NULL` = "b", `TRUE` = "c", `list(1, 2)` = "d", `1.5` = "e")),
    list("{b'k': 1}", "py_dict_to_r_list", 0L, list(k = 1L)))
  for (case in cases)
    expect_identical(py_conv(case[[1]], case[[2]], case[[3]]), case[[4]],
                     info = paste(case[[2]], case[[1]], case[[3]]))
})

test_that("simplification turns homogeneous lists and tuples into vectors", {
  use_py_fixture("py_to_r_lists")
  cases <- list(
    list("[True, False]", "py_list_to_r_list_simplify", c(TRUE, FALSE)),
    list("[None, None]", "py_list_to_r_list_simplify", NULL),
    list("[]", "py_list_to_r_list_simplify", list()),
    list("[1, 2.5]", "py_list_to_r_list_simplify", list(1L, 2.5)),
    list("['a', None]", "py_list_to_r_list_simplify", c("a", NA)),
    list("()", "py_tuple_to_r_list_simplify", NULL),
    list("(1, 2)", "py_tuple_to_r_list_simplify", c(1L, 2L)),
    list("([1], [2.5, None])", "py_tuple_to_r_list_simplify", list(1L, c(2.5, NA))))
  for (case in cases)
    expect_identical(py_conv(case[[1]], case[[2]]), case[[3]], info = case[[1]])
})

test_that("at the R interface a sequence of Nones keeps its length", {
  connect_python()
  # The low-level converters above give NULL; the R interface never drops
  # a length.
  cases <- list(
    list("[None, None]", list(NULL, NULL)),
    list("(None,)", list(NULL)),
    list("()", list()),
    list("[]", list()),
    list("{'a': [None, None], 'b': ()}", list(a = list(NULL, NULL), b = list())),
    list("[[None], [1, None]]", list(list(NULL), c(1L, NA))))
  for (case in cases) {
    expect_identical(vq_eval(case[[1]]), case[[2]], info = case[[1]])
    expect_identical(vq_call(paste("lambda:", case[[1]])), case[[2]], info = case[[1]])
  }
  vq_run("nones = [None] * 3")
  expect_identical(vq_get("nones"), list(NULL, NULL, NULL))
})

test_that("converting an element may change the container without harm", {
  use_py_fixture("py_to_r_lists")
  vq_run("box = []\nbox.extend([Shrinking(box), 1, 2])")
  expect_error(py_r("box", FALSE), "IndexError")
  vq_run("box = []\nbox.append(Shrinking(box))")
  expect_s3_class(py_r("box", FALSE)[[1]], "ERROR_MESSAGE")
})

test_that("the converters refuse objects of the wrong kind", {
  use_py_fixture("py_to_r_lists")
  expect_error(py_conv("(1,)", "py_list_to_r_list", 0L), "needs a Python list")
  expect_error(py_conv("[1]", "py_tuple_to_r_list", 0L), "needs a Python tuple")
  expect_error(py_conv("[1]", "py_dict_to_r_list", 0L), "needs a Python dict")
  expect_error(py_conv("(1,)", "py_list_to_r_vec", 13L), "needs a Python list")
})
