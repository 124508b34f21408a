# The registration table (src/init.cpp, from each folder's entries.h) gives
# R the number of arguments of every entry point; R passes that many.  A
# number that differs from the definition's would hand the function
# arguments it does not expect.  Read from the source tree (skipped where
# the sources are not beside the tests).

test_that("every registered entry point takes the number of arguments its line gives", {
  src <- file.path(testthat::test_path(), "..", "..", "src")
  skip_if_not(file.exists(file.path(src, "init.cpp")), "no library sources beside the tests")
  lines <- unlist(lapply(Sys.glob(file.path(src, "*", "entries.h")), readLines))
  m <- regmatches(lines, regexec("^VQ_ENTRY\\((\\w+), ([0-9]+)\\)", lines))
  m <- Filter(length, m)
  declared <- setNames(as.integer(vapply(m, `[[`, "", 3)), vapply(m, `[[`, "", 2))
  expect_gt(length(declared), 50)
  expect_false(anyDuplicated(names(declared)) > 0)
  code <- unlist(lapply(list.files(src, "\\.cpp$", recursive = TRUE, full.names = TRUE), readLines))
  code <- paste(code, collapse = "\n")
  defined <- vapply(names(declared), function(name) {
    d <- regmatches(code, regexec(sprintf("\\nSEXP %s\\(([^)]*)\\)\\s*\\{", name), code))[[1]]
    if (!length(d)) return(NA_integer_)
    params <- trimws(d[[2]])
    if (params %in% c("", "void")) 0L else length(strsplit(params, ",", fixed = TRUE)[[1]])
  }, 0L)
  expect_identical(defined, declared)
})
