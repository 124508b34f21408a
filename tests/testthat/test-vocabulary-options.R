# The three conversion options readable and settable from R.

options_table <- list(
  int_to_long = c("get_int_long_flag", "set_int_long_flag"),
  character_to_unicode = c("get_character_to_py_unicode_flag",
                           "set_character_to_py_unicode_flag"),
  vector_to_list = c("get_vec_to_list_flag", "set_vec_to_list_flag")
)

test_that("the options start as 1, 1 and 0 when the library is loaded", {
  values <- voc_child(function() {
    requireNamespace("Vantorq")
    vapply(c("get_int_long_flag", "get_character_to_py_unicode_flag",
             "get_vec_to_list_flag"),
           function(g) .Call(g, PACKAGE = "Vantorq"), 0L)
  })
  expect_identical(unname(values), c(1L, 1L, 0L))
})

test_that("each option reads back what was stored, 2 included", {
  for (opt in options_table) {
    saved <- voc_call(opt[[1]])
    for (v in list(0L, 2L, -7L, TRUE, FALSE)) {
      expect_null(voc_call(opt[[2]], v))
      expect_identical(voc_call(opt[[1]]), as.integer(v), info = opt[[1]])
    }
    voc_call(opt[[2]], saved)
  }
})

test_that("a setter rejects empty, double, character and NA values and keeps the option", {
  bad <- list(integer(0), logical(0), 1, 1.5, "1", NA, NA_integer_, NULL, list(1L))
  for (opt in options_table) {
    saved <- voc_call(opt[[1]])
    for (v in bad) {
      expect_error(voc_call(opt[[2]], v), info = paste(opt[[2]], deparse(v)))
      expect_identical(voc_call(opt[[1]]), saved)
    }
  }
})

test_that("an option set to 2 counts as on", {
  saved <- voc_call("get_vec_to_list_flag")
  on.exit(voc_call("set_vec_to_list_flag", saved))
  voc_call("set_vec_to_list_flag", 2L)
  expect_identical(voc_call("r_container_type", 1), 150L)
  voc_call("set_vec_to_list_flag", 0L)
  expect_identical(voc_call("r_container_type", 1), 110L)
})
