# Leaks: a long run of mixed work (conversions both ways, calls,
# evaluations, errors, handles made and dropped) must not make the
# interpreter's live objects, the handle registry or the process's memory
# grow once it has warmed up.  Short here; VANTORQ_LONG=1 (make
# check-long) runs it ten times longer.

soak_iterations <- function() if (nzchar(Sys.getenv("VANTORQ_LONG"))) 20000L else 2000L

# Live Python objects (those the collector tracks, and every allocated
# block, which also counts leaked numbers and strings), the registry's
# size and the resident memory in MB, after both collectors ran.
soak_sample <- function() {
  gc(verbose = FALSE)
  gc(verbose = FALSE)  # finalizers of the first pass release more
  py <- vq_eval("(__import__('gc').collect(), len(__import__('gc').get_objects()), __import__('sys').getallocatedblocks())[1:]")
  statm <- scan("/proc/self/statm", quiet = TRUE)
  c(objects = py[[1]], blocks = py[[2]], registry = call_entry("vq_registry_size", PACKAGE = "Vantorq"),
    rss_mb = statm[[2]] * 4096 / 2^20)
}

# One step of mixed work, chosen by `kind`.
soak_step <- function(kind, seed) {
  set.seed(seed)
  switch(kind,
    set_get = {
      vq_set("soak_x", rt_value())
      vq_get("soak_x")
    },
    python_value = {
      vq_run(sprintf("rt_make(%d)", seed))
      x <- vq_get("rt_src")
      vq_set("soak_back", x)
    },
    handle = {
      h <- vq_py(rt_value())
      format(h)
      vq_to_r(h)
    },
    object = {
      d <- vq_eval("{'a': [1, 2], 'b': 'x'}", convert = FALSE)
      d["c"] <- list(1, "z")
      list(d["a"], names(d), length(d), as.character(d))
    },
    call = {
      vq_call("sorted", as.list(stats::runif(5)), reverse = TRUE)
      f <- vq_get("max", convert = FALSE)
      f(3, 1, 2)
    },
    exec = vq_exec(sprintf("soak_a = %d\nsoak_b = [soak_a] * 3", seed)),
    python_error = {
      tryCatch(vq_eval("1/0"), vantorq_python_error = function(e) conditionMessage(e))
      tryCatch(vq_call("soak_no_such_function"), error = function(e) conditionMessage(e))
      tryCatch(vq_run("raise KeyError('soak')"), error = function(e) conditionMessage(e))
    },
    r_error = {
      tryCatch(vq_set("soak_bad", list(1, 2i)), error = function(e) conditionMessage(e))
      tryCatch(vq_set("soak_bad", list(a = list(b = as.raw(1:3)))), error = function(e) conditionMessage(e))
      tryCatch(.Call("py_call_obj", "len", list(1), list(2), TRUE, TRUE, PACKAGE = "Vantorq"),
               error = function(e) conditionMessage(e))
    },
    hook = {
      # A Python callback calling back into R's conversions.
      vq_eval("__R__.tlist_float([1.0, 2.0])")
      vq_eval("__R__.new_data_frame({'a': __R__.tlist_long([1, 2])}, None, ['a'], None)")
    })
  invisible(NULL)
}

soak_kinds <- c("set_get", "python_value", "handle", "object", "call", "exec", "python_error",
                "r_error", "hook")

test_that("mixed work leaks neither Python objects, handles nor memory", {
  connect_python()
  skip_without_python_modules("numpy")
  vq_run(paste(readLines(test_path("roundtrip_rules.py"), encoding = "UTF-8"), collapse = "\n"))
  n <- soak_iterations()
  # The interpreter's own caches and free lists fill during the first
  # thousand or so steps; measuring starts after that.
  warmup <- max(1000L, n %/% 5L)
  every <- max(100L, n %/% 20L)
  samples <- NULL
  set.seed(20260101)
  kinds <- sample(soak_kinds, n, replace = TRUE)
  for (i in seq_len(n)) {
    suppressWarnings(utils::capture.output(soak_step(kinds[[i]], i)))
    if (i >= warmup && (i - warmup) %% every == 0L) samples <- rbind(samples, soak_sample())
  }
  samples <- rbind(samples, soak_sample())
  first <- samples[1, ]
  growth <- apply(samples, 2, max) - first
  report <- paste(utils::capture.output(print(samples)), collapse = "\n")
  # Small bounds: one leaked object per step exceeds them.  (Allocated
  # blocks wander by a few hundred as free lists and caches settle.)
  expect(growth[["objects"]] <= 100, paste("Python objects grew by", growth[["objects"]], "\n", report))
  expect(growth[["blocks"]] <= 600, paste("allocated blocks grew by", growth[["blocks"]], "\n", report))
  expect(growth[["registry"]] <= 5, paste("the registry grew by", growth[["registry"]], "\n", report))
  # Under the sanitizers freed memory stays in quarantine: resident memory
  # says nothing there.
  if (!nzchar(Sys.getenv("VANTORQ_SANITIZED")))
    expect(growth[["rss_mb"]] <= 20, paste("resident memory grew by", round(growth[["rss_mb"]], 1), "MB\n", report))
})

test_that("code run once is not kept", {
  # Generated code and the locations of handles are compiled once; what is
  # kept for texts that come back must not grow with texts that do not.
  connect_python()
  for (i in 1:200) vq_eval(sprintf("%d + 1", -i))
  before <- soak_sample()
  for (i in 1:3000) {
    vq_eval(sprintf("%d + 1", i))
    vq_set("soak_h", vq_py(i))
  }
  growth <- soak_sample() - before
  expect_lt(growth[["blocks"]], 600)
  if (!nzchar(Sys.getenv("VANTORQ_SANITIZED"))) expect_lt(growth[["rss_mb"]], 10)
})
