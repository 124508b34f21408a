# Complex vectors given to Python through the R interface become complex
# numbers; the low-level entry points keep refusing them.

test_that("complex vectors become Python complex numbers at the R interface", {
  connect_python()
  cases <- list(
    list(1 + 2i, "type(cz) is complex and cz == 1+2j"),
    list(c(1 + 2i, NA, -3i), "cz[0] == 1+2j and cz[1] is None and cz[2] == -3j and len(cz) == 3"),
    list(complex(0), "list(cz) == []"),
    list(list(a = 2i), "cz == {'a': 2j}"),
    list(vq_hint(1i, "list"), "list(cz) == [1j]"),
    list(as_numpy(c(1 + 1i, NA)), "cz.dtype == np.complex128 and cz[0] == 1+1j and np.isnan(cz[1])"),
    list(matrix(c(1i, 2, 3, 4i), 2), "cz.dtype == np.complex128 and cz.tolist() == [[1j, 3], [2, 4j]]")
  )
  skip_without_python_modules("numpy")
  vq_run("import numpy as np")
  for (case in cases) {
    vq_set("cz", case[[1]])
    expect_true(vq_eval(case[[2]]), info = deparse(case[[1]]))
  }
  vq_set("cz", c(1 + 2i, 3))
  expect_identical(vq_get("cz"), list(1 + 2i, 3 + 0i))
  expect_identical(vq_call("lambda z: z * 1j", 2 + 0i), -0 + 2i)
  p <- vq_py(3i)
  expect_identical(vq_to_r(p), 3i)
  expect_identical(vq_get("np.array(cz)"), c(1 + 2i, 3 + 0i))
})

test_that("the low-level entry points keep the complex error", {
  connect_python()
  msg <- "the transformation of objects of type complex is not implemented yet!"
  expect_error(.Call("r_set_py", "__main__", "cz_low", 1i, PACKAGE = "Vantorq"), msg, fixed = TRUE)
  expect_error(.Call("r_set_py", "__main__", "cz_low", list(1, 2i), PACKAGE = "Vantorq"), msg, fixed = TRUE)
})
