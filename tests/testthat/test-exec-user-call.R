# What every call made for the R user shares (src/exec/user_call.h): among
# its steps, the handle registry is looked up at most once per call, however
# many handles the call makes; once the library holds its own reference to
# the registry, not at all.

# Every test here needs the test Python.
skip_if_no_python()

test_that("no call looks the handle registry up per handle it makes", {
  skip_if_not_installed("callr")
  res <- callr::r(function() {
    library(Vantorq)
    vq_connect()
    # __R__ in __main__ replaced by a stand-in that counts the lookups of
    # its attribute "namespace" (the registry) and hands on everything else.
    # The library keeps its own reference to the registry (and leaves the
    # rebinding alone), so the stand-in is never asked.
    vq_run(c("class _Counting:",
             "    def __init__(self, inner):",
             "        self.__dict__['_inner'] = inner",
             "        self.__dict__['lookups'] = 0",
             "    def __getattr__(self, name):",
             "        if name == 'namespace':",
             "            self.__dict__['lookups'] += 1",
             "        return getattr(self._inner, name)",
             "__R__ = _Counting(__R__)",
             "def three(): return [object(), object(), object()]"))
    lookups <- function() vq_eval("__R__.lookups")
    held <- vq_eval("three", convert = FALSE)
    calls <- list(
      eval = function() vq_eval("three()"),
      get = function() vq_get("three()"),
      held_call = function() held(),
      attribute = function() held$`__call__`(),
      register = function() vq_py(list(1, 2))
    )
    vapply(calls, function(f) {
      before <- lookups()
      f()
      lookups() - before
    }, 0L)
  })
  expect_identical(res, c(eval = 0L, get = 0L, held_call = 0L, attribute = 0L, register = 0L))
})
