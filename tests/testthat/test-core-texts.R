# Python text that becomes an R string outside the conversions: exception
# messages, error records, str()/repr()/dir() of objects.  A NUL is shown as
# \0 (R strings cannot hold one) with nothing around it lost and the
# condition keeping its class; a text over R's 2^31 - 1 bytes is an R
# error, never cut.

test_that("NUL in exception messages and object texts is shown as \\0", {
  connect_python()
  e <- tryCatch(vq_run("raise ValueError('a\\x00b')"), error = function(e) e)
  expect_s3_class(e, "vantorq_python_error")
  expect_identical(e$value, "a\\0b")
  expect_match(conditionMessage(e), "^ValueError: a\\\\0b\n")
  rec <- .Call("Vantorq_Run_String", "raise ValueError('m\\x00n')", 257L, 1L, 0L, 0L, 1L, 1L,
               PACKAGE = "Vantorq")
  expect_s3_class(rec, "ERROR_MESSAGE")
  expect_identical(rec$message, "m\\0n")
  expect_identical(rec$error_type, "ValueError")
  obj <- vq_eval(paste0("type('VqNul', (), {'__str__': lambda s: 'x\\x00y', ",
                        "'__repr__': lambda s: 'r\\x00'})()"), convert = FALSE)
  expect_identical(as.character(obj), "x\\0y")
  expect_identical(format(obj), "r\\0")
})

test_that("a str() over 2^31 - 1 bytes is an R error, not a cut text", {
  skip_if_no_python()
  mem <- tryCatch(as.numeric(sub("^MemAvailable: *([0-9]+) kB$", "\\1",
                                 grep("^MemAvailable:", readLines("/proc/meminfo"), value = TRUE))),
                  error = function(e) NA_real_, warning = function(w) NA_real_)
  skip_if(is.na(mem) || mem < 8 * 1024^2, "needs 8 GB of free memory")
  child <- run_child({
    vq_connect()
    big <- vq_eval("'a' * (2**31)", convert = FALSE)
    small <- vq_eval("'a' * (2**31 - 1)", convert = FALSE)
    list(big = tryCatch(as.character(big), error = function(e) conditionMessage(e)),
         small = nchar(as.character(small), type = "bytes"),
         after = vq_eval("6 * 7"))
  }, timeout = 300)
  res <- expect_child_ok(child)
  expect_match(res$big, "2147483648 bytes is too long for an R string")
  expect_identical(res$small, 2147483647L)
  expect_identical(res$after, 42L)
})
