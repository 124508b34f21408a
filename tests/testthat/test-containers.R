# vq_dict() and vq_tuple(): held Python dicts and tuples.

test_that("vq_dict maps str keys from names and any keys from keys and values", {
  connect_python()
  cases <- list(
    list(d = vq_dict(), repr = "{}"),
    list(d = vq_dict(a = 1L, b = "x"), repr = "{'a': 1, 'b': 'x'}"),
    list(d = vq_dict(keys = list(1L, "a"), values = list(TRUE, 2)), repr = "{1: True, 'a': 2.0}"),
    list(d = vq_dict(keys = list(c(1L, 2L), NULL), values = list("pair", NULL)),
         repr = "{(1, 2): 'pair', None: None}"),
    list(d = vq_dict(a = 1L, keys = 2:3, values = c("two", "three")),
         repr = "{'a': 1, 2: 'two', 3: 'three'}"),
    list(d = vq_dict(keys = list(vq_tuple(1L, "x")), values = list(c(1.5, 2))),
         repr = "{(1, 'x'): [1.5, 2.0]}")
  )
  for (case in cases) {
    expect_s3_class(case$d, "Vantorq_Object")
    expect_identical(vq_call("lambda d: repr({k: (list(v) if isinstance(v, list) else v) for k, v in d.items()})",
                             case$d), case$repr)
  }
  expect_identical(vq_dict(keys = list(1L), values = list("one"))[1L], "one")
})

test_that("vq_dict refuses unnamed arguments and keys without matching values", {
  connect_python()
  expect_error(vq_dict(1), "must be named")
  expect_error(vq_dict(a = 1, 2), "must be named")
  expect_error(vq_dict(keys = list(1)), "give both or neither")
  expect_error(vq_dict(keys = list(1, 2), values = list(1)), "same length")
  expect_error(vq_dict(keys = list(list(a = 1)), values = list(1)), class = "vantorq_python_error")
})

test_that("vq_tuple makes a tuple of its arguments", {
  connect_python()
  expect_identical(format(vq_tuple()), "()")
  expect_identical(format(vq_tuple(1L, "a", NULL, TRUE)), "(1, 'a', None, True)")
  t <- vq_tuple(1:2, vq_dict(a = 1L))
  expect_identical(vq_call("lambda t: (type(t).__name__, len(t), t[1])", t),
                   list("tuple", 2L, list(a = 1L)))
  expect_error(vq_tuple(a = 1), "unnamed")
})
