# The entry points' internal checks: an exception left pending and (in the
# checking build, which make test uses) an unbalanced protection stack are
# counted, named on the console and cleared.  Provoked in a child, so that
# the counts of this process stay those of the real entry points (the test
# runner fails the run when they are not zero).

test_that("the internal checks count and name what an entry point left behind", {
  skip_if_no_python()
  skip_without_test_entries()
  child <- run_child({
    vq_connect()
    before <- vq_call("vq_internal_checks")
    vq_call("Test_internal_check_probe", 1L)
    # The exception was cleared: the next call sees none.
    after_pending <- vq_call("vq_internal_checks")
    ok <- vq_eval("40 + 2")
    vq_call("Test_internal_check_probe", 2L)
    after_protect <- vq_call("vq_internal_checks")
    list(before = before, after_pending = after_pending, after_protect = after_protect, ok = ok,
         offender = attr(after_protect, "offender"))
  })
  res <- expect_child_ok(child)
  expect_identical(unname(res$before[1:2]), c(0L, 0L))
  expect_identical(res$after_pending[["pending_exceptions"]], 1L)
  expect_identical(res$ok, 42L)
  expect_identical(res$offender, "Test_internal_check_probe")
  if (res$before[["checking_build"]] == 1L) {
    expect_identical(res$after_protect[["protect_imbalances"]], 1L)
    expect_true(any(grepl("Test_internal_check_probe left a Python exception pending", child$stderr, fixed = TRUE)))
    expect_true(any(grepl("Test_internal_check_probe left the R protection stack higher by 1", child$stderr,
                          fixed = TRUE)))
  } else {
    expect_identical(res$after_protect[["protect_imbalances"]], 0L)
  }
})

test_that("an R jump that crossed a Python frame is counted and named by the next entry point", {
  skip_without_test_entries()
  skip_if_no_python()
  child <- run_child({
    vq_connect()
    before <- vq_call("vq_internal_checks")
    msg <- tryCatch(vq_call("Test_internal_check_probe", 3L), error = conditionMessage)
    after <- vq_call("vq_internal_checks")
    list(before = before[["jumps_across_python"]], after = after[["jumps_across_python"]], msg = msg,
         ok = vq_eval("40 + 2"), checking = before[["checking_build"]])
  })
  res <- expect_child_ok(child)
  expect_identical(res$before, 0L)
  expect_identical(res$after, 1L)
  expect_match(res$msg, "through a Python frame on purpose")
  expect_identical(res$ok, 42L)
  if (res$checking == 1L)
    expect_true(any(grepl("an R jump crossed a Python frame before vq_internal_checks", child$stderr,
                          fixed = TRUE)))
})
