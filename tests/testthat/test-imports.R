# vq_import() with delay_load and convert (R/imports.R).

test_that("a delayed import neither connects nor imports until the module is first used", {
  skip_if_no_python()
  child <- run_child({
    json <- vq_import("json", delay_load = TRUE)
    connected_before <- vq_is_connected()
    dumped <- json$dumps(list(a = 1L))
    os <- vq_import("os", delay_load = TRUE)
    shown <- utils::capture.output(print(os))
    # Handed to Python before any use from R.
    colorsys <- vq_import("colorsys", delay_load = TRUE)
    imported_early <- vq_eval("'colorsys' in __import__('sys').modules")
    name <- Vantorq::vq_call("lambda m: m.__name__", colorsys)
    bad <- vq_import("no_such_module_for_vantorq", delay_load = TRUE)
    err1 <- tryCatch(bad$anything, error = function(e) e)
    err2 <- tryCatch(Vantorq::vq_call("len", bad), error = function(e) e)
    list(connected_before = connected_before, dumped = dumped, shown = shown,
         imported_early = imported_early, name = name,
         err1 = conditionMessage(err1), class1 = class(err1), err2 = conditionMessage(err2))
  }, VANTORQ_PYTHON = test_python())
  got <- expect_child_ok(child)
  expect_false(got$connected_before)
  expect_identical(got$dumped, "{\"a\": 1}")
  expect_match(got$shown, "<module 'os'")
  expect_false(got$imported_early)
  expect_identical(got$name, "colorsys")
  for (msg in c(got$err1, got$err2)) {
    expect_match(msg, "no_such_module_for_vantorq", fixed = TRUE)
    expect_match(msg, "delayed import")
  }
  expect_true("vantorq_python_error" %in% got$class1)
})

test_that("a delayed module made while connected imports once, on first use", {
  connect_python()
  vq_run("import sys\nsys.modules.pop('this', None)")
  m <- utils::capture.output(this <- vq_import("this", delay_load = TRUE))
  expect_false(vq_eval("'this' in sys.modules"))
  out <- utils::capture.output(first <- this$s)
  expect_true(vq_eval("'this' in sys.modules"))
  expect_identical(this$s, first)
  expect_true(is.character(first))
})

test_that("with convert = FALSE everything read from the module stays in Python", {
  connect_python()
  m <- vq_import("collections", convert = FALSE)
  counter <- m$Counter("abca")
  expect_s3_class(counter, "Vantorq_Object")
  top <- counter$most_common(1L)
  expect_s3_class(top, "Vantorq_Object")
  first <- top[0L]
  expect_s3_class(first, "Vantorq_Object")
  expect_s3_class(first[["__len__"]], "Vantorq_Object")
  expect_s3_class(counter["a"], "Vantorq_Object")
  expect_identical(vq_to_r(counter["a"]), 2L)
  expect_identical(vq_to_r(first), list("a", 2L))
  # Operator results, and what is read from them.
  total <- counter["a"] + counter["b"]
  expect_s3_class(total, "Vantorq_Object")
  expect_identical(vq_to_r(total), 3L)
  expect_s3_class(-total, "Vantorq_Object")
  expect_s3_class((total * 2L)$bit_length(), "Vantorq_Object")
  expect_identical(vq_to_r(total == 3L), TRUE)
  # A delayed module keeps its objects too; other imports convert as before.
  d <- vq_import("math", delay_load = TRUE, convert = FALSE)
  expect_s3_class(d$pi, "Vantorq_Object")
  expect_identical(vq_to_r(d$floor(2.5)), 2L)
  expect_identical(vq_import("math")$floor(2.5), 2L)
})
