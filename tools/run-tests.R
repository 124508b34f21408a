# Runs the test suite against the installed package and ends with one line
# "N passed, N failed, N skipped".  Exits non-zero when anything failed.
suppressPackageStartupMessages({
  library(testthat)
  library(Vantorq)
})
filter <- Sys.getenv("VANTORQ_TEST_FILTER", "")
res <- testthat::test_dir("tests/testthat", reporter = "summary", stop_on_failure = FALSE,
                          filter = if (nzchar(filter)) filter else NULL,
                          load_package = "none", perl = TRUE)
df <- as.data.frame(res)
failed <- sum(df$failed) + sum(df$error)
skipped <- sum(df$skipped)
passed <- sum(df$nb) - sum(df$failed) - sum(df$skipped)
# What the entry points' internal checks counted in this process over the
# whole run (the checking build also counts unbalanced protection).
# (Only the checking build has the entry point that reads them.)
checks <- if (is.loaded("vq_internal_checks", PACKAGE = "Vantorq"))
  .Call("vq_internal_checks", PACKAGE = "Vantorq") else
  c(pending_exceptions = 0L, protect_imbalances = 0L, jumps_across_python = 0L)
if (checks[["pending_exceptions"]] > 0 || checks[["protect_imbalances"]] > 0 ||
    checks[["jumps_across_python"]] > 0) {
  cat(sprintf("\ninternal checks: %d Python exceptions left pending, %d unbalanced protection stacks, %d R jumps across Python frames (last: %s)\n",
              checks[["pending_exceptions"]], checks[["protect_imbalances"]],
              checks[["jumps_across_python"]],
              paste(attr(checks, "offender"), collapse = "")))
  failed <- failed + 1
}
cat(sprintf("\n%d passed, %d failed, %d skipped\n", passed, failed, skipped))
quit(status = if (failed > 0) 1 else 0, save = "no")
