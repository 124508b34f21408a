# numpy arrays that come to R without a copy: R vectors over the array's
# memory when no Python code can write to it afterwards, and copies
# otherwise.  Every shared result must be identical to the copy.

# Every test here needs the test Python.
skip_if_no_python()

shared_state <- function(x) call_entry("vq_shared_state", x)
shared_alive <- function() call_entry("vq_shared_arrays_alive")
set_zero_copy <- function(on) call_entry("vq_set_zero_copy", on)
address <- function(x) .Internal(address(x))

# The value of `expr` with sharing on and with it off (numpy's warnings on
# casts that overflow stay out of the log).
both_ways <- function(expr) {
  shared <- copied <- NULL
  console_of(shared <- suppressWarnings(vq_eval(expr)))
  old <- set_zero_copy(FALSE)
  on.exit(set_zero_copy(old))
  console_of(copied <- suppressWarnings(vq_eval(expr)))
  list(shared = shared, copied = copied)
}

altrep_sources <- function() {
  set.seed(42)
  d <- runif(5000) * 1e6
  d[sample.int(5000, 50)] <- NA
  d[sample.int(5000, 50)] <- NaN
  d[1:4] <- c(Inf, -Inf, -0, .Machine$double.xmin)
  vq_set("alt_d", as_numpy(d))
  vq_set("alt_m", as_numpy(matrix(d[1:4000], 80, 50)))
  vq_run(c("import numpy as np",
           "alt_i = np.random.default_rng(1).integers(-2**31, 2**31, 6000, dtype=np.int64).astype(np.int32)",
           "alt_i[:3] = [-2**31, 2**31 - 1, 0]",
           "alt_bytes = np.asarray(alt_d).tobytes()"))
  d
}

test_that("shared conversions equal copies on every layout, and share only what they may", {
  connect_python()
  skip_without_python_modules("numpy")
  altrep_sources()
  # expression, whether the result is shared
  cases <- list(
    c("np.array(alt_d)", "numpy array"),
    c("np.array(alt_d)[::2].copy()", "numpy array"),
    c("np.array(alt_m, order='F')", "numpy array"),
    c("np.asfortranarray(alt_m)", "the R vector itself"),
    c("np.array(alt_m, order='F').reshape(4000, order='F')", "numpy array"),
    c("alt_i.copy()", NA),                          # holds the int32 minimum
    c("alt_i[3:].copy()", "numpy array"),
    c("np.concatenate([alt_i[3:], alt_i[3:]])", "numpy array"),
    c("np.frombuffer(alt_bytes)", "numpy array"),
    c("np.frombuffer(alt_bytes)[5:4005].reshape((100, 40), order='F')", "numpy array"),
    c("alt_d", "the R vector itself"),
    c("alt_d[7:3000]", "R vector"),
    c("alt_m", "the R vector itself"),
    c("alt_i", NA),                                 # held in __main__
    c("alt_i[1:]", NA),                             # a view of a held array
    c("np.array(alt_d)[::2]", NA),                  # not contiguous
    c("np.ascontiguousarray(alt_m)", NA),           # C order: transposed into new memory
    c("np.array(alt_d)[:100]", NA),                 # short
    c("np.empty(0)", NA),
    c("np.nan_to_num(alt_d).astype(np.float32)", NA),
    c("np.array(alt_i, dtype=np.int64)", NA),
    c("np.array(alt_d).astype('>f8')", NA)
  )
  for (cs in cases) {
    r <- both_ways(cs[[1]])
    # The state first: comparing reads through a writable pointer.  A view
    # of a whole R vector comes back as that vector: the same object each
    # time.
    if (identical(cs[[2]], "the R vector itself")) {
      expect_identical(shared_state(r$shared), NA_character_, info = cs[[1]])
      expect_identical(address(vq_eval(cs[[1]])), address(r$shared), info = cs[[1]])
    } else {
      expect_identical(shared_state(r$shared), cs[[2]], info = cs[[1]])
    }
    expect_identical(shared_state(r$copied), NA_character_, info = cs[[1]])
    expect_identical(r$shared, r$copied, info = cs[[1]])
  }
})

test_that("a numpy view of an R vector comes back reading the R vector's memory", {
  connect_python()
  skip_without_python_modules("numpy")
  x <- runif(1000)
  vq_set("alt_plain", as_numpy(x))
  # The hint is an attribute of R's wrapper around x, which the conversion
  # does not give back: a view of the whole vector is x itself, a part of
  # it a vector over the same memory.
  for (expr in c("alt_plain", "(lambda v: v)(alt_plain)")) {
    back <- vq_eval(expr)
    expect_identical(address(back), address(x), info = expr)
  }
  back <- vq_eval("alt_plain[3:]")
  expect_identical(shared_state(back), "R vector")
  expect_identical(back, x[-(1:3)])
  m <- matrix(runif(1200), 30)
  vq_set("alt_plain_m", as_numpy(m))
  back <- vq_get("alt_plain_m")
  expect_identical(address(back), address(m))
  expect_identical(back, m)
})

test_that("Python writes after the conversion leave the R vector unchanged", {
  connect_python()
  skip_without_python_modules("numpy")
  vq_run(c("import numpy as np", "alt_held = np.arange(5000.0)", "alt_held_i = np.arange(5000, dtype=np.int32)"))
  cases <- list(
    list(expr = "alt_held", write = "alt_held[0] = -1"),
    list(expr = "alt_held[10:]", write = "alt_held[10] = -1"),
    list(expr = "alt_held_i[::1]", write = "alt_held_i[0] = -1"),
    list(expr = "(lambda a: a.reshape((50, 100), order='F'))(alt_held)", write = "alt_held[1] = -1"),
    list(expr = "alt_held.copy()", write = "alt_held[2] = -1")
  )
  for (cs in cases) {
    r <- vq_eval(cs$expr)
    before <- unserialize(serialize(r, NULL))
    vq_run(cs$write)
    expect_identical(r, before, info = cs$expr)
  }
  # A fresh array kept by a Python object of its own is not fresh.
  vq_run("alt_keep = []\ndef alt_make():\n    a = np.arange(5000.0)\n    alt_keep.append(a)\n    return a")
  r <- vq_call("alt_make")
  expect_identical(shared_state(r), NA_character_)
  vq_run("alt_keep[0][:] = 0")
  expect_identical(r, as.numeric(0:4999))
})

test_that("R writes to a shared vector never reach memory that others see", {
  connect_python()
  skip_without_python_modules("numpy")
  x0 <- runif(3000)
  vq_set("alt_w_r", as_numpy(x0))
  vq_run("alt_w_bytes = np.arange(3000.0).tobytes()")
  # expression, its values, the state after an in-place write in R: an
  # array only the vector holds is written in place, other memory is
  # copied first.
  cases <- list(
    list("np.arange(3000.0)", as.numeric(0:2999), "numpy array"),
    list("np.frombuffer(alt_w_bytes)", as.numeric(0:2999), "private copy"),
    list("alt_w_r", x0, NA_character_),  # x0 itself, which R copies
    list("alt_w_r[1:]", x0[-1], "private copy"))
  for (cs in cases) {
    x <- vq_eval(cs[[1]])
    y <- x
    y[1] <- 42
    expect_identical(x, cs[[2]], info = cs[[1]])
    expect_identical(y, replace(cs[[2]], 1, 42), info = cs[[1]])
    z <- vq_eval(cs[[1]])
    z[2] <- -1
    expect_identical(shared_state(z), cs[[3]], info = cs[[1]])
    expect_identical(z, replace(cs[[2]], 2, -1), info = cs[[1]])
    # What the others see is unchanged.
    expect_identical(vq_eval(cs[[1]]), cs[[2]], info = cs[[1]])
  }
  expect_identical(vq_get("alt_w_r"), x0)
  i <- vq_eval("np.arange(3000, dtype=np.int32)")
  i[3000] <- NA
  expect_identical(i[2999:3000], c(2998L, NA))
  m <- vq_eval("np.asfortranarray(np.arange(3000.0).reshape(60, 50))")
  m[1, ] <- 0
  expect_identical(dim(m), c(60L, 50L))
  expect_identical(m[2, 1:2], c(50, 51))
})

test_that("shared vectors serialise as ordinary vectors", {
  connect_python()
  skip_without_python_modules("numpy")
  values <- list(d = vq_eval("np.linspace(0, 1, 4000)"),
                 i = vq_eval("np.arange(-2000, 2000, dtype=np.int32)"),
                 m = vq_eval("np.asfortranarray(np.ones((70, 40)))"))
  f <- tempfile(fileext = ".rds")
  on.exit(unlink(f))
  for (name in names(values)) {
    x <- values[[name]]
    expect_identical(shared_state(x), "numpy array", info = name)
    saveRDS(x, f)
    back <- readRDS(f)
    expect_identical(back, x, info = name)
    expect_identical(shared_state(back), NA_character_, info = name)
    raw <- serialize(x, NULL)
    expect_identical(unserialize(raw), x, info = name)
    plain <- x
    plain[1] <- plain[1]  # an ordinary copy
    expect_identical(shared_state(plain), NA_character_, info = name)
    expect_identical(raw, serialize(plain, NULL), info = name)
    expect_identical(shared_state(x), "numpy array", info = name)
  }
})

test_that("collected vectors release their arrays, also when the last Python view dies on a thread", {
  connect_python()
  skip_without_python_modules("numpy")
  gc()
  base <- shared_alive()
  x <- vq_eval("np.arange(4000.0)")
  expect_identical(shared_alive(), base + 1L)
  rm(x)
  gc()
  expect_identical(shared_alive(), base)

  # The memory goes back to Python as a numpy view of the R vector; its last
  # reference then dies on another Python thread.
  x <- vq_eval("np.arange(4000.0)")
  attr(x, "comment") <- "numpy"
  expect_identical(shared_state(x), "numpy array")
  vq_set("alt_back", x)
  rm(x)
  gc()
  expect_identical(shared_alive(), base + 1L)
  expect_identical(vq_eval("float(alt_back.sum())"), sum(0:3999) + 0)
  vq_run(c("import threading",
           "def alt_drop():",
           "    global alt_back",
           "    del alt_back",
           "alt_t = threading.Thread(target=alt_drop)",
           "alt_t.start()",
           "alt_t.join()"))
  vq_eval("1")  # the release queued on the thread is done here
  gc()
  expect_identical(shared_alive(), base)
})

test_that("vectors still shared when the interpreter closes keep their values", {
  skip_without_test_entries()
  skip_without_python_modules("numpy")
  child <- run_child({
    vq_connect(python)
    x <- vq_eval("__import__('numpy').arange(5000.0)")
    i <- vq_eval("__import__('numpy').arange(5000, dtype='int32')")
    # A vector over the memory of x, through a numpy view of x.
    attr(x, "comment") <- "numpy"
    vq_set("alt_close_view", x)
    y <- vq_eval("alt_close_view[10:]")
    state <- vapply(list(x, y), function(v) .Call("vq_shared_state", v, PACKAGE = "Vantorq"), "")
    vq_close()
    list(state = state, after = .Call("vq_shared_state", x, PACKAGE = "Vantorq"),
         x = identical(as.vector(x), as.numeric(0:4999)), i = identical(i, 0:4999), sum = sum(x),
         y = identical(y, as.numeric(10:4999)))
  }, python = test_python())
  expect_identical(child$result, list(state = c("numpy array", "R vector"),
                                      after = "copy made at interpreter close",
                                      x = TRUE, i = TRUE, sum = sum(0:4999) + 0, y = TRUE),
                   info = paste(child$stderr, collapse = "\n"))
})
