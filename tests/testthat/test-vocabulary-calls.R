# Lookup by dotted name and calls by name, with their error objects, and the
# reference counts of what they are given.

call_py <- function(name, args = "()", kwargs = NULL) voc_call("Test_python_call", name, args, kwargs)
entry_is <- function(handle, expr) voc_py_str(sprintf("%s == %s", voc_entry(handle), expr))
error_fields <- function(handle) {
  e <- voc_entry(handle)
  c(type = voc_py_str(sprintf("type(%s).__name__", e)),
    message = voc_py_str(sprintf("%s.message", e)),
    domain = voc_py_str(sprintf("%s.domain", e)),
    error_type = voc_py_str(sprintf("%s.error_type", e)))
}
refcount <- function() as.integer(voc_py_str("sys.getrefcount(voc_arg)"))

test_that("py_get_py_obj evaluates any expression in __main__", {
  skip_without_test_entries()
  use_py_fixture("vocabulary_calls")
  h <- voc_call("Test_py_get_py_obj", "__R__.to_r")
  expect_identical(h[c("isCallable", "type")], list(isCallable = 1L, type = "function"))
  expect_identical(voc_py_str(sprintf("%s is __R__.to_r", voc_entry(h))), "True")

  a <- voc_call("Test_py_get_py_obj", "__R__.Vantorq_Error()")
  b <- voc_call("Test_py_get_py_obj", "__R__.Vantorq_Error()")
  expect_identical(a$type, "Vantorq.error")
  expect_identical(voc_py_str(sprintf("%s is not %s", voc_entry(a), voc_entry(b))), "True")

  expect_identical(entry_is(voc_call("Test_py_get_py_obj", "voc_not_callable['a'] + 1"), "2"),
                   "True")
})

test_that("py_get_py_obj raises an R error for anything that cannot be evaluated", {
  skip_without_test_entries()
  use_py_fixture("vocabulary_calls")
  for (name in c("voc_undefined_name", "voc_arg.no_such_attribute", "1 +", "voc_fail()",
                 "import os")) {
    expect_error(voc_call("Test_py_get_py_obj", name), sprintf("'%s' could not be found!", name),
                 fixed = TRUE)
  }
  # nothing is left behind: the next lookup works
  expect_identical(voc_call("Test_py_get_py_obj", "voc_ok")$type, "function")
})

test_that("a name is evaluated again on every call", {
  use_py_fixture("vocabulary_calls")
  vq_run("def voc_changing(): return 1")
  expect_identical(entry_is(call_py("voc_changing"), "1"), "True")
  vq_run("def voc_changing(): return 2")
  expect_identical(entry_is(call_py("voc_changing"), "2"), "True")
})

test_that("python_call passes positional and keyword arguments", {
  use_py_fixture("vocabulary_calls")
  h <- call_py("voc_pack", "(1, 'b')", "{'c': 3}")
  expect_identical(h$type, "tuple")
  expect_identical(entry_is(h, "((1, 'b'), {'c': 3})"), "True")
  expect_identical(entry_is(call_py("__R__.tlist_int", "([1, 2],)"), "[1, 2]"), "True")
  expect_identical(entry_is(call_py("voc_pack"), "((), {})"), "True")
})

test_that("python_call reports a missing or uncallable callee as an error object", {
  use_py_fixture("vocabulary_calls")
  cases <- list(
    list("voc_undefined_name", "could not find function", "LookupError"),
    list("1 +", "could not find function", "LookupError"),
    list("voc_fail()", "could not find function", "LookupError"),
    list("voc_not_callable", "object is not callable", "TypeError"),
    list("voc_arg", "object is not callable", "TypeError")
  )
  for (case in cases) {
    h <- call_py(case[[1]], "(1,)", "{'k': 2}")
    expect_identical(h$type, "Vantorq.error", info = case[[1]])
    expect_identical(error_fields(h),
                     c(type = "Vantorq.error", message = case[[2]],
                       domain = "PyCall;python_call", error_type = case[[3]]),
                     info = case[[1]])
  }
})

test_that("a callee that raises gives no result, and nothing stays pending", {
  skip_without_test_entries()
  use_py_fixture("vocabulary_calls")
  expect_null(call_py("voc_fail", "(1,)"))
  expect_null(voc_call("Test_Py_call_N", "voc_fail", 2L, c("1", "2")))
  expect_identical(entry_is(call_py("voc_ok"), "1"), "True")
})

test_that("arguments that are not a tuple and a dict are refused", {
  use_py_fixture("vocabulary_calls")
  expect_error(call_py("voc_ok", "[1]"), "'args' must evaluate to a tuple", fixed = TRUE)
  expect_error(call_py("voc_ok", "()", "[1]"), "'kwargs' must evaluate to a dict", fixed = TRUE)
})

test_that("Py_call_N passes its objects as positional arguments in order", {
  skip_without_test_entries()
  use_py_fixture("vocabulary_calls")
  args <- c("'first'", "2", "None", "[4]")
  for (n in 1:4) {
    h <- voc_call("Test_Py_call_N", "voc_pack", n, args)
    expect_identical(entry_is(h, sprintf("((%s,), {})", paste(args[seq_len(n)], collapse = ", "))),
                     "True", info = n)
  }
  h <- voc_call("Test_Py_call_N", "voc_undefined_name", 2L, c("1", "2"))
  expect_identical(error_fields(h)[["error_type"]], "LookupError")
  h <- voc_call("Test_Py_call_N", "voc_not_callable", 1L, "1")
  expect_identical(error_fields(h)[["error_type"]], "TypeError")
  expect_error(voc_call("Test_Py_call_N", "voc_pack", 0L, character(0)))
  expect_error(voc_call("Test_Py_call_N", "voc_pack", 5L, rep("1", 5)))
})

test_that("the helper's error class is held from connect on; a missing one is refused when it is resolved", {
  use_py_fixture("vocabulary_calls")
  vq_run("voc_saved_error = __R__.Vantorq_Error\ndel __R__.Vantorq_Error")
  on.exit({
    vq_run("__R__.Vantorq_Error = voc_saved_error")
    rebind_helpers()
  })
  before <- refcount()
  h <- call_py("voc_undefined_name", "(voc_arg,)")
  expect_identical(error_fields(h)[["error_type"]], "LookupError")
  expect_identical(refcount(), before)
  expect_error(rebind_helpers(), "'__R__.Vantorq_Error' could not be found!", fixed = TRUE)
  # The table is left as it was: the held class still makes error objects.
  h <- call_py("voc_undefined_name", "(voc_arg,)")
  expect_identical(error_fields(h)[["error_type"]], "LookupError")
})

test_that("calls give back every reference to their arguments, on success and on failure", {
  skip_without_test_entries()
  use_py_fixture("vocabulary_calls")
  before <- refcount()
  for (callee in c("voc_ok", "voc_fail", "voc_not_callable", "voc_undefined_name", "1 +")) {
    call_py(callee, "(voc_arg,)")
    expect_identical(refcount(), before, info = callee)
    call_py(callee, "(voc_arg, voc_arg)", "{'k': voc_arg}")
    expect_identical(refcount(), before, info = callee)
    for (n in 1:4) {
      voc_call("Test_Py_call_N", callee, n, rep("voc_arg", n))
      expect_identical(refcount(), before, info = paste(callee, n))
    }
  }
})

test_that("the registry holds exactly one reference per entry, the handle none", {
  skip_without_test_entries()
  use_py_fixture("vocabulary_calls")
  before <- refcount()
  h <- voc_call("Test_py_get_py_obj", "voc_arg")
  expect_identical(refcount(), before + 1L)
  h2 <- call_py("voc_pack", "(voc_arg,)")  # the result tuple holds one more
  expect_identical(refcount(), before + 2L)
  voc_call("vq_registry_drop", h$id)
  voc_call("vq_registry_drop", h2$id)
  expect_identical(refcount(), before)
})
