# Byte strings at the R interface: raw vectors both ways while strings are
# Python str; character strings while character_to_unicode is off.  The
# low-level entry points keep bytes as character strings.

test_that("raw vectors and bytes convert both ways at every depth", {
  connect_python()
  cases <- list(
    list("b'ab\\x00c'", as.raw(c(0x61, 0x62, 0, 0x63))),
    list("b''", raw(0)),
    list("bytearray(b'xy')", charToRaw("xy")),
    list("[b'a', b'bc']", list(charToRaw("a"), charToRaw("bc"))),
    list("[b'a', None]", list(charToRaw("a"), NULL)),
    list("[b'a', 'b']", list(charToRaw("a"), "b")),
    list("('s', b'a')", list("s", charToRaw("a"))),
    list("{'k': b'\\xff', 'n': [b'z']}", list(k = as.raw(255), n = list(charToRaw("z")))))
  for (case in cases) expect_identical(vq_eval(case[[1]]), case[[2]], info = case[[1]])

  vq_set("bytes_r", as.raw(c(1, 255, 0)))
  expect_identical(vq_eval("(type(bytes_r).__name__, list(bytes_r))"), list("bytes", c(1L, 255L, 0L)))
  for (x in list(raw(0), as.raw(7), as.raw(0:255), list(a = as.raw(1:2), b = list(as.raw(3)))))
    expect_identical(vq_call("lambda x: x", x), x)
  expect_identical(vq_to_r(vq_py(as.raw(1:3))), as.raw(1:3))
})

test_that("with character_to_unicode off bytes are strings; the low-level entry points keep strings", {
  connect_python()
  old <- vq_options(character_to_unicode = FALSE)
  on.exit(vq_options(old))
  expect_identical(vq_eval("b'ab'"), "ab")
  expect_identical(vq_eval("[b'a', b'b']"), c("a", "b"))
  vq_options(old)
  skip_without_test_entries()
  expect_identical(call_entry("Test_py_to_r", "b'ab'", TRUE, TRUE), "ab")
  expect_identical(call_entry("Test_py_to_r", "[b'a', b'b']", TRUE, TRUE), c("a", "b"))
})
