# The Python package's own unit tests (tests/python), run by the test Python
# in a child process; each Python test counts as one test here.

# They test the source tree (inst/python, src), so they run only from it:
# not, for instance, from R CMD check's copy of the tests.
python_unit_results <- function() {
  root <- file.path(test_path(), "..", "..")
  runner <- normalizePath(file.path(root, "tests", "python", "report.py"), mustWork = FALSE)
  if (!file.exists(runner) || !dir.exists(file.path(root, "inst", "python", "vantorq")) ||
      !dir.exists(file.path(root, "src")))
    return(NULL)
  out <- suppressWarnings(system2(test_python(), shQuote(runner), stdout = TRUE, stderr = TRUE))
  status <- attr(out, "status")
  lines <- grep("^(ok|fail|skip)\t", out, value = TRUE)
  parts <- strsplit(lines, "\t", fixed = TRUE)
  list(status = if (is.null(status)) 0L else status, other = setdiff(out, lines),
       tests = lapply(parts, function(p) {
         msg <- if (length(p) >= 3) paste(p[-(1:2)], collapse = "\t") else ""
         msg <- gsub("\\\\n", "\n", gsub("\\\\\\\\", "\\\\", msg))
         list(status = p[[1]], id = p[[2]], message = msg)
       }))
}

skip_if_no_python()
results <- python_unit_results()

test_that("the Python unit tests ran", {
  skip_if(is.null(results), "not run from the source tree")
  expect_identical(results$status, 0L, info = paste(results$other, collapse = "\n"))
  expect_gt(length(results$tests), 40L)
})

for (t in results$tests) {
  local({
    t <- t
    test_that(paste("python:", t$id), {
      if (t$status == "skip") skip(t$message)
      expect(t$status == "ok", paste0(t$id, " failed:\n", t$message))
    })
  })
}
