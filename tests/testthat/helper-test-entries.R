# Test entry points: the library's checking build (compiled with
# -DVANTORQ_CHECKS, as `make test` builds it) has entry points that reach
# converters and internal state directly.  A release build (R CMD INSTALL,
# R CMD check) registers only the public ones, and the tests that need the
# others skip there.

has_test_entries <- function() is.loaded("vq_internal_checks", PACKAGE = "Vantorq")

skip_without_test_entries <- function() {
  skip_if_not(has_test_entries(), "the test entry points are in the checking build only (make test)")
}

# .Call of an entry point of the package.  When the build lacks it because it
# is a release build, the test skips; in the checking build a missing name
# stays an error.
call_entry <- function(name, ..., PACKAGE = "Vantorq") {
  if (!is.loaded(name, PACKAGE = PACKAGE)) skip_without_test_entries()
  .Call(name, ..., PACKAGE = PACKAGE)
}

# The library holds the helpers of __R__ it resolved at connect: a test that
# replaces one resolves the table afresh.
rebind_helpers <- function() invisible(call_entry("Test_bind_helpers"))

# Collects R's garbage until the registry of held Python objects and the
# count of R functions that Python holds stop changing: an R function that
# Python holds is released only once its Python object dies, which may free
# R objects that held other Python objects, and so on, one collection each.
settle_garbage <- function() {
  counts <- function() c(call_entry("vq_registry_size", PACKAGE = "Vantorq"),
                         call_entry("Test_r_functions_alive"))
  for (i in 1:20) {
    before <- counts()
    invisible(gc())
    if (identical(counts(), before)) break
  }
  invisible(NULL)
}
