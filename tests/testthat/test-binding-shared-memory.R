# Memory shared between R and numpy: an R vector that Python reads never
# changes under it nor goes away, and numpy memory reaches R without a copy
# only when nothing in Python can reach it any more.  The cases that used to
# read freed memory run in child processes.

# Every test here needs the test Python.
skip_if_no_python()

test_that("R vectors shared with numpy stay as they were, whatever R does with its copies", {
  skip_without_python_modules("numpy")
  # Each function asks R's wrapper vectors for a writable pointer, which
  # moves the wrapper's data to a copy of its own.
  child <- run_child({
    vq_connect(python)
    vq_run("import numpy as np")
    fns <- list(colMeans = colMeans, rowSums = rowSums, t = t, sort = sort, order = order,
                apply = function(m) apply(m, 2, sum), range = range,
                which = function(m) which(m > 0.5), matmul = function(m) m %*% rep(1, 100))
    torture <- function(on) if (on) gctorture(TRUE) else gctorture(FALSE)
    sapply(names(fns), function(name) {
      x <- runif(1e5)
      m <- as_numpy(x)
      dim(m) <- c(1000L, 100L)
      vq_set("shared_a", m)
      before <- vq_eval("float(shared_a.sum())")
      invisible(fns[[name]](m))
      x[1] <- 999
      same_after_write <- identical(vq_eval("float(shared_a.sum())"), before)
      rm(x, m)
      torture(name == "colMeans")
      gc()
      torture(FALSE)
      junk <- runif(2e5)
      c(same_after_write, identical(vq_eval("float(shared_a.sum())"), before))
    })
  }, python = test_python())
  result <- expect_child_ok(child)
  expect_true(all(result), info = paste(capture.output(print(result)), collapse = "\n"))
})

test_that("hinted vectors are shared with numpy without a copy, and R's writes stay in R", {
  connect_python()
  skip_without_python_modules("numpy")
  vq_run("import numpy as np")
  x <- runif(1e5)
  xn <- as_numpy(x)            # R's wrapper around x
  mn <- xn
  dim(mn) <- c(1000L, 100L)    # a wrapper around that wrapper
  vq_set("hint_a", xn)
  vq_set("hint_b", xn)
  vq_set("hint_m", mn)
  expect_true(vq_eval("bool(np.shares_memory(hint_a, hint_b) and np.shares_memory(hint_a, hint_m))"))
  expect_false(vq_eval("hint_a.flags.writeable"))
  expect_identical(vq_eval("hint_m.shape"), c(1000L, 100L))
  expect_identical(vq_eval("float(hint_m[2, 5])"), x[3 + 5 * 1000])
  before <- vq_eval("hint_a.tolist()")
  expect_identical(before, x)
  # Writes through the vector, the wrappers and R's functions that ask the
  # wrappers for a writable pointer, also once nothing but the wrappers
  # holds the vector.
  x[1] <- -1
  xn[2] <- -2
  invisible(sort(mn))
  rm(x)
  gc()
  xn[3] <- -3
  mn[4] <- -4
  gc()
  expect_identical(vq_eval("hint_a.tolist()"), before)
  expect_identical(vq_eval("hint_m.ravel(order='F').tolist()"), before)
  expect_identical(xn[1:4], c(before[1], -2, -3, before[4]))
  expect_identical(vq_get("hint_a"), before)
})

test_that("the package's own shared vectors go back to Python without a copy", {
  connect_python()
  skip_without_test_entries()
  skip_without_python_modules("numpy")
  m <- vq_eval("__import__('numpy').asfortranarray(__import__('numpy').ones((70, 40)))")
  old <- vq_options(numpy_default = TRUE)
  on.exit(vq_options(old))
  vq_set("shared_back", m)
  back <- vq_get("shared_back")
  expect_identical(call_entry("vq_shared_state", back), "numpy array")
  expect_identical(back, matrix(1, 70, 40))
})

# Python fixtures for the numpy-to-R cases: every array is made by a
# function, so that the conversion is handed a fresh result.
reach_fixture <- c(
  "import numpy as np, weakref",
  "reach_cache = weakref.WeakValueDictionary()",
  "def reach_cached():",
  "    a = np.arange(5000.0)",
  "    reach_cache['k'] = a",
  "    return a",
  "reach_done = []",
  "reach_fin = None",
  "def reach_finalized():",
  "    global reach_fin",
  "    a = np.arange(5000.0)",
  "    reach_fin = weakref.finalize(a, reach_done.append, 1)",
  "    return a",
  "reach_ref = None",
  "def reach_weak():",
  "    global reach_ref",
  "    a = np.arange(5000.0)",
  "    reach_ref = weakref.ref(a)",
  "    return a",
  "class bytes(bytearray):",
  "    pass",
  "reach_fake_bytes = bytes(np.arange(5000.0).tobytes())",
  "del bytes",
  "class memoryview(bytearray):",
  "    obj = np.arange(5000.0).tobytes()",
  "reach_fake_view = memoryview(np.arange(5000.0).tobytes())",
  "del memoryview",
  "def reach_get(what):",
  "    if what == 'cached':",
  "        return reach_cache.get('k')",
  "    if what == 'finalized':",
  "        p = reach_fin.peek()",
  "        return None if p is None else p[0]",
  "    if what == 'weak':",
  "        return reach_ref()",
  "    if what == 'fake bytes':",
  "        return np.frombuffer(reach_fake_bytes)",
  "    if what == 'fake view':",
  "        return np.frombuffer(reach_fake_view)",
  "    return None"
)

test_that("numpy memory that Python can still reach is copied: writes stay on their side", {
  connect_python()
  skip_without_python_modules("numpy")
  vq_run(reach_fixture)
  # expression, the name under which Python reaches the array again
  cases <- list(
    c("reach_cached()", "cached"),
    c("reach_weak()", "weak"),
    c("reach_finalized()", "finalized"),
    c("np.frombuffer(reach_fake_bytes)", "fake bytes"),
    c("np.frombuffer(reach_fake_view)", "fake view")
  )
  for (cs in cases) {
    x <- vq_eval(cs[[1]])
    # Python's write is invisible to R (x is read before anything asks R
    # for a writable pointer, which would make a private copy) ...
    vq_run(sprintf("o = reach_get('%s')\nif o is not None: o[1] = -5\ndel o", cs[[2]]))
    expect_identical(x, as.numeric(0:4999), info = cs[[1]])
    # ... and R's to Python.
    x[1] <- -1
    vq_run(sprintf("o = reach_get('%s')\nreach_seen = None if o is None else float(o[0])\ndel o",
                   cs[[2]]))
    expect_false(identical(vq_eval("reach_seen"), -1), info = cs[[1]])
  }
})

test_that("numpy memory replaced through a weak reference never frees what R reads", {
  skip_without_python_modules("numpy")
  child <- run_child({
    vq_connect(python)
    vq_run(fixture)
    x <- vq_eval("reach_weak()")
    vq_run(c("o = reach_ref()",
             "if o is not None:",
             "    o.__setstate__((1, (10,), np.dtype('f8'), False, b'\\0' * 80))",
             "del o",
             "junk = [np.ones(5000) for _ in range(50)]"))
    gc()
    identical(x, as.numeric(0:4999))
  }, python = test_python(), fixture = reach_fixture)
  expect_true(expect_child_ok(child))
})

test_that("finalizers and __del__ that run when R releases numpy memory can call R and the package", {
  skip_without_python_modules("numpy")
  child <- run_child({
    vq_connect(python)
    hits <- 0L
    vq_set("on_release", function(...) {
      hits <<- hits + vq_eval("1")
      NULL
    })
    vq_run(c("import numpy as np, weakref",
             "def fin_make():",
             "    a = np.arange(5000.0)",
             "    weakref.finalize(a, on_release)",
             "    return a",
             "class bytes(bytearray):",
             "    def __del__(self):",
             "        on_release()",
             "del_buf = bytes(np.arange(5000.0).tobytes())",
             "del bytes",
             "def del_make():",
             "    global del_buf",
             "    b, del_buf = del_buf, None",
             "    return np.frombuffer(b)"))
    x <- vq_eval("fin_make()")
    y <- vq_eval("del_make()")
    total <- sum(x) + sum(y)
    rm(x, y)
    gc()
    gc()
    vq_eval("1")
    list(hits = hits, total = total)
  }, python = test_python(), timeout = 60)
  expect_identical(expect_child_ok(child), list(hits = 2L, total = 2 * sum(0:4999)))
})

test_that("numpy memory held by dropped vectors is counted and R's collector runs past a bound", {
  connect_python()
  skip_without_test_entries()
  skip_without_python_modules("numpy")
  shared_bytes <- function() call_entry("vq_shared_bytes")
  gc()
  base <- shared_bytes()
  x <- vq_eval("__import__('numpy').zeros(2 * 10**6)")
  expect_identical(shared_bytes(), base + 16e6)
  rm(x)
  gc()
  expect_identical(shared_bytes(), base)
  # 40 vectors of 16 MB, each dropped without a call of gc(): the count
  # stays within a small multiple of what is alive.
  peak <- 0
  for (i in 1:40) {
    x <- vq_eval("__import__('numpy').zeros(2 * 10**6)")
    peak <- max(peak, shared_bytes() - base)
  }
  rm(x)
  expect_lt(peak, 160e6)
  gc()
  expect_identical(shared_bytes(), base)
})
