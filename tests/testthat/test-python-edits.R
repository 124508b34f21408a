# Values sent from R and edited in Python come back as their elements now
# are: nothing cut to the old shape, nothing coerced to the old type.

test_that("edited vectors, tlists, ttuples, matrices and arrays convert by their elements", {
  connect_python()
  local_helper_shapes()
  # R value sent, Python edit, what comes back
  cases <- list(
    list(c(1L, 2L, 3L), "ed[0] = 1.5", c(1.5, 2, 3)),
    list(c(1L, 2L, 3L), "ed.append(4.25)", c(1, 2, 3, 4.25)),
    list(c(1L, 2L, 3L), "ed.append('x')", list(1L, 2L, 3L, "x")),
    list(c(1L, 2L, 3L), "ed.append(True)", c(1L, 2L, 3L, 1L)),
    list(c(1, 2), "ed.append(3)", c(1, 2, 3)),
    list(c(TRUE, NA), "ed.append(2)", c(1L, NA, 2L)),
    list(c("a", "b"), "ed.append(3)", list("a", "b", 3L)),
    list(c("a", "b"), "ed.extend(['c', None])", c("a", "b", "c", NA)),
    list(c(a = 1L, b = 2L), "ed[1] = 2.5", c(a = 1, b = 2.5)),
    list(c(a = 1L, b = 2L), "ed.append(3); ed.names.append('c')", c(a = 1L, b = 2L, c = 3L)),
    list(c(a = 1L, b = 2L), "ed.append('x')", list(a = 1L, b = 2L, "NA" = "x")),
    list(vq_hint(c(1L, 2L), "tlist"), "ed.append(0.5)", c(1, 2, 0.5)),
    list(vq_hint(c(1L, 2L), "ttuple"), "ed = type(ed)(list(ed) + [0.5], ed.code)", c(1, 2, 0.5)),
    list(vq_hint(c(1L, 2L), "ttuple"), "ed = type(ed)(list(ed) + ['z'], ed.code)", list(1L, 2L, "z")),
    list(matrix(1:4, 2), "ed[0] = 0.5", matrix(c(0.5, 2, 3, 4), 2)),
    list(matrix(1:4, 2), "ed[1] = 'x'", matrix(list(1L, "x", 3L, 4L), 2)),
    list(array(1:8, c(2, 2, 2)), "ed[0] = 0.5", array(c(0.5, 2:8), c(2, 2, 2)))
  )
  for (case in cases) {
    vq_set("ed", case[[1]])
    vq_run(case[[2]])
    got <- if (grepl("'x'", case[[2]]) && !is.null(names(case[[1]]))) {
      suppressWarnings(vq_get("ed"))
    } else {
      vq_get("ed")
    }
    expect_identical(got, case[[3]], info = case[[2]])
  }
})

test_that("a matrix or array whose length changed comes back whole, with a warning", {
  connect_python()
  local_helper_shapes()
  cases <- list(
    list(matrix(1:4, 2), "ed.append(5)", 1:5),
    list(matrix(c(1.5, 2, 3, 4), 2), "del ed[0]", c(2, 3, 4)),
    list(matrix(1:4, 2), "ed.append('x')", list(1L, 2L, 3L, 4L, "x")),
    # an array's elements are held in row-major order in Python
    list(array(1:8, c(2, 2, 2)), "ed.append(9)", c(1L, 5L, 3L, 7L, 2L, 6L, 4L, 8L, 9L)),
    list(array(1:8, c(2, 2, 2)), "ed.clear()", integer(0))
  )
  for (case in cases) {
    vq_set("ed", case[[1]])
    vq_run(case[[2]])
    expect_warning(got <- vq_get("ed"), "without its dims", info = case[[2]])
    expect_identical(got, case[[3]], info = case[[2]])
  }
})

test_that("names left over from removed elements are dropped with a warning", {
  connect_python()
  local_helper_shapes()
  vq_set("ed", c(a = 1L, b = 2L, c = 3L))
  vq_run("del ed[0]")
  expect_warning(got <- vq_get("ed"), "names are dropped")
  expect_identical(got, c(2L, 3L))
})

test_that("unedited values still come back exactly", {
  connect_python()
  local_helper_shapes()
  values <- list(c(a = 1L, b = NA), c(1.5, NA), c(TRUE, NA), c("x", NA), matrix(1:6, 2),
                 matrix(c("a", NA), 1), array(c(1.5, 2, 3, 4, 5, 6, 7, 8), c(2, 2, 2)))
  for (v in values) {
    vq_set("ed", v)
    expect_identical(vq_get("ed"), v)
  }
})
