# vq_set(): any identifier names a global or an attribute; other texts are
# refused there, and stay free as dict keys.

test_that("globals named like dict methods are assigned", {
  connect_python()
  names <- c("values", "items", "keys", "copy", "get", "update", "pop", "popitem", "clear",
             "setdefault", "fromkeys", "__len__", "__getitem__", "__class__", "__init__")
  for (i in seq_along(names)) {
    expect_identical(vq_set(names[[i]], i), i, label = names[[i]])
    expect_identical(vq_eval(sprintf("globals()['%s']", names[[i]])), i, label = names[[i]])
  }
  vq_run(sprintf("del %s", paste(names, collapse = ", ")))
})

test_that("attributes named by any identifier are assigned; dict keys may be any text", {
  connect_python()
  vq_run("class EvalSetNS: pass\neval_ns = EvalSetNS()\neval_d = {}")
  ns <- vq_get("eval_ns", convert = FALSE)
  for (name in c("values", "caf\u00e9", "_x1", "match", "type")) {
    vq_set(name, 1L, target = ns)
    expect_identical(vq_eval(sprintf("getattr(eval_ns, %s)", deparse(name))), 1L, label = name)
  }
  vq_set("values", 2L, target = "eval_ns")
  expect_identical(vq_eval("eval_ns.values"), 2L)
  for (key in c("a b", "1x", "class", "", "x.y", "values"))
    vq_set(key, key, target = "eval_d")
  expect_identical(vq_eval("sorted(eval_d)"), sort(c("a b", "1x", "class", "", "x.y", "values")))
})

test_that("a global or attribute name that is not an identifier is an R error", {
  connect_python()
  vq_run("class EvalSetBad: pass\neval_bad = EvalSetBad()")
  bad <- c("1x", "a b", "", "x.y", "x-y", "class", "None", "def", "a\nb")
  for (name in bad) {
    expect_error(vq_set(name, 1), "is not a valid Python name", fixed = TRUE, label = name)
    expect_error(vq_set(name, 1, target = "eval_bad"), "is not a valid Python name", fixed = TRUE,
                 label = name)
  }
  expect_identical(vq_eval("[k for k in vars(eval_bad)]", simplify = FALSE), list())
  expect_false(vq_eval("any(k in globals() for k in ['1x', 'a b', 'x.y', 'class'])"))
})
