# Handle ids after the counter's limit: never NA, never the id of a live
# entry; each new one is the lowest id not in the registry.

# Every test here needs the test Python.
skip_if_no_python()

test_that("after the largest id, new ids are the lowest free ones, with live objects held", {
  skip_without_test_entries()
  skip_if_not(is.loaded("Test_set_object_counter", PACKAGE = "Vantorq"),
              "needs the checking build (-DVANTORQ_CHECKS)")
  res <- expect_child_ok(run_child({
    vq_connect()
    keys <- function() vq_eval("sorted(__R__.namespace)", simplify = FALSE)
    held <- lapply(0:5, function(i) Vantorq::vq_py(list(value = i)))
    # Holes below the highest live id.
    held[[2]] <- NULL
    held[[3]] <- NULL
    invisible(gc())
    vq_call("Test_set_object_counter", .Machine$integer.max - 1L)
    made <- list()
    expected <- integer(0)
    for (i in 1:6) {
      before <- unlist(keys())
      lowest_free <- 0L
      while (lowest_free %in% before) lowest_free <- lowest_free + 1L
      expected[i] <- if (i == 1) .Machine$integer.max - 1L else if (i == 2) .Machine$integer.max
                     else lowest_free
      made[[i]] <- Vantorq::vq_py(list(value = 100L + i))
    }
    # Releasing one makes its id the next.
    released <- Vantorq:::vq_id(made[[4]])
    made[[4]] <- NULL
    invisible(gc())
    again <- Vantorq::vq_py(list(value = 200L))
    list(ids = vapply(made, Vantorq:::vq_id, 0L),
         expected = expected[-4],
         held_ids = vapply(held, Vantorq:::vq_id, 0L),
         held_values = vapply(held, function(h) vq_to_r(h)$value, 0L),
         made_values = vapply(made, function(h) vq_to_r(h)$value, 0L),
         as_argument = vapply(c(held, made), function(h) Vantorq::vq_call("lambda d: d['value']", h), 0L),
         released = released, again = Vantorq:::vq_id(again), again_value = vq_to_r(again)$value)
  }))
  expect_false(anyNA(res$ids))
  expect_identical(res$ids, res$expected)
  expect_length(intersect(res$ids, res$held_ids), 0)
  expect_identical(anyDuplicated(c(res$ids, res$held_ids)), 0L)
  # Every object is still itself.
  expect_identical(res$held_values, c(0L, 2L, 4L, 5L))
  expect_identical(res$made_values, 100L + c(1:3, 5:6))
  expect_identical(res$as_argument, c(res$held_values, res$made_values))
  expect_identical(res$again, res$released)
  expect_identical(res$again_value, 200L)
})
