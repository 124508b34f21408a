# vq_exec(): a block runs as Python runs a module, in the dictionary of
# __main__, and returns the bindings it created or changed.

test_that("a block runs as a module: functions, recursion, comprehensions, imports", {
  connect_python()
  cases <- list(
    list("def ex_fact(n):\n    return 1 if n < 2 else n * ex_fact(n - 1)\nex_r = ex_fact(5)",
         "ex_r", 120L),
    list("ex_k = 3\nex_l = [i * ex_k for i in range(3)]", "ex_l", c(0L, 3L, 6L)),
    list("ex_k = 2\nex_d = {i: ex_k for i in 'ab'}", "ex_d", list(a = 2L, b = 2L)),
    list("import math\ndef ex_pi():\n    return math.pi\nex_p = ex_pi()", "ex_p", pi),
    list("ex_n = 4\ndef ex_g():\n    return [ex_n for _ in range(2)]\nex_gl = ex_g()", "ex_gl", c(4L, 4L)),
    list("class ExC:\n    z = 7\n    def m(self):\n        return ExC.z\nex_c = ExC().m()", "ex_c", 7L),
    list("ex_s = sum(x for x in range(4))", "ex_s", 6L)
  )
  for (case in cases) {
    out <- vq_exec(case[[1]])
    expect_identical(out[[case[[2]]]], case[[3]], label = case[[1]])
    expect_identical(vq_get(case[[2]]), case[[3]], label = case[[1]])
  }
})

test_that("exactly the bindings the block created, changed or assigned come back", {
  connect_python()
  vq_run("ex_same = 1\nex_list = [1]\nex_other = 'o'\nex_untouched = 2")
  out <- vq_exec("ex_same = ex_same\nex_list.append(2)\nex_new = 1\nex_other = 'changed'")
  expect_identical(out, list(ex_same = 1L, ex_other = "changed", ex_new = 1L))
  # Run again: the same objects, still assigned.
  for (i in 1:2) expect_identical(vq_exec("ex_r1 = 1\nex_r2 = [ex_r1, 'b']"),
                                  list(ex_r1 = 1L, ex_r2 = list(1L, "b")))
  # Bound elsewhere than at the block's level: through `global` or globals().
  out <- vq_exec("def ex_setg():\n    global ex_g2\n    ex_g2 = 5\nex_setg()\nglobals()['ex_g3'] = 6")
  expect_identical(out, list(ex_setg = out$ex_setg, ex_g2 = 5L, ex_g3 = 6L))
  # Mutated, deleted, or bound in a branch not taken: not returned.
  vq_run("ex_del = 1")
  expect_null(vq_exec("ex_list.append(3)\ndel ex_del\nif False:\n    ex_never = 1"))
  expect_null(vq_exec("pass"))
  out <- vq_exec("def ex_f(): pass\nimport json as ex_json", convert = FALSE)
  expect_identical(vq_to_r(vq_call("sorted", out)), c("ex_f", "ex_json"))
})

test_that("merge = FALSE puts every binding back, also when the block fails", {
  connect_python()
  vq_run("ex_m = 'before'\nex_gone = 'kept'")
  out <- vq_exec("ex_m = 'during'\nex_fresh = 1\ndel ex_gone\ndef ex_h():\n    return ex_m\nex_seen = ex_h()",
                 merge = FALSE)
  expect_identical(out$ex_m, "during")
  expect_identical(out$ex_seen, "during")
  expect_identical(vq_eval("(ex_m, ex_gone)"), c("before", "kept"))
  expect_false(vq_eval("any(n in globals() for n in ['ex_fresh', 'ex_h', 'ex_seen'])"))
  expect_error(vq_exec("ex_m = 'half'\nex_fresh2 = 1\nraise ValueError('stop')", merge = FALSE),
               "ValueError")
  expect_identical(vq_eval("(ex_m, 'ex_fresh2' in globals())"), list("before", FALSE))
})

test_that("override = FALSE keeps the old values in __main__ and only returns the block's", {
  connect_python()
  vq_run("ex_o = 'old'")
  out <- vq_exec("ex_o = 'new'\nex_added = 2\ndef ex_get():\n    return ex_o", override = FALSE)
  expect_identical(out$ex_o, "new")
  expect_identical(vq_eval("(ex_o, ex_added, ex_get())"), list("old", 2L, "old"))
  # With merge on, a failing block keeps what it bound, as a module run would.
  expect_error(vq_exec("ex_partial = 1\n1/0"), "ZeroDivisionError")
  expect_identical(vq_get("ex_partial"), 1L)
})
