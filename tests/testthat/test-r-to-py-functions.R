# R functions sent to Python are Python callables that call them in R:
# arguments converted to R, results back to Python, R errors as Python
# exceptions, calls nesting both ways, R only ever run on R's main thread.

# Every test here needs the test Python.
skip_if_no_python()

test_that("an R function reaches Python as a callable, wherever it is sent", {
  connect_python()
  add <- function(x, y = 0) x * 10 + y
  cases <- list(
    list("vq_set", function() { vq_set("fn_f", add); vq_eval("fn_f(2, y=3)") }),
    list("vq_call argument", function() vq_call("lambda f: f(2, 3)", add)),
    list("keyword argument", function() vq_call("lambda g=None: g(y=3, x=2)", g = add)),
    list("in a list", function() vq_call("lambda fs: fs[1](2, 3)", list(1, add))),
    list("in a dict", function() vq_call("lambda d: d['a'](2, 3)", list(a = add, b = "x"))),
    list("method argument", function() {
      holder <- vq_eval("type('Holder', (), {'use': lambda self, f: f(2, 3)})()", convert = FALSE)
      holder$use(add)
    }),
    list("a builtin", function() vq_call("lambda f: f(20.0, 3.0)", sum)),
    list("a special", function() vq_call("lambda f: f(False, 0.0, 23.0)", `if`))
  )
  for (case in cases) expect_identical(case[[2]](), 23, info = case[[1]])
  expect_true(vq_call("callable", add))
  expect_identical(vq_call("repr", add), "<R function(x, y)>")
  expect_identical(vq_call("lambda f: type(f).__name__", add), "r_function")
  # The low-level entry points convert them too.
  .Call("r_set_py", "__main__", "fn_low", add, PACKAGE = "Vantorq")
  expect_identical(vq_eval("fn_low(2, 3)"), 23)
  expect_identical(vq_py(list(1, add))$`__len__`(), 2L)
})

test_that("an R function that comes back from Python is the R function itself", {
  connect_python()
  add <- function(x, y = 0) x * 10 + y
  vq_set("fn_back", add)
  expect_identical(vq_get("fn_back"), add)
  expect_identical(vq_eval("[fn_back, 1]", simplify = FALSE), list(add, 1L))
  expect_identical(vq_call("lambda f: {'f': f}", sum), list(f = sum))
  # Held without conversion it stays a Python callable.
  expect_s3_class(vq_get("fn_back", convert = FALSE), "Vantorq_Object")
})

test_that("Python cannot make the library's R-holding objects itself", {
  skip_without_python_modules("numpy")
  # Such an object without its R object used to crash repr, calls and
  # conversion; each attempt runs in a child.
  child <- run_child({
    vq_connect(python)
    vq_set("made_f", function(x) x + 1)
    vq_set("made_v", as_numpy(runif(1000)))
    vq_run(c("made_b = made_v.base",
             "made_b = getattr(made_b, 'obj', made_b)"))
    attempts <- c("type(made_f)()", "object.__new__(type(made_f))", "type(made_b)()",
                  "type(made_f).__new__(type(made_f))")
    out <- vapply(attempts, function(code) {
      tryCatch({
        vq_run(paste0("made_x = ", code))
        paste("made:", vq_eval("repr(made_x)"))
      }, vantorq_python_error = function(e) e$type)
    }, "")
    c(out, still = vq_eval("made_f(1)"), type = vq_eval("type(made_b).__name__"))
  }, python = test_python())
  expect_identical(expect_child_ok(child),
                   c("type(made_f)()" = "TypeError", "object.__new__(type(made_f))" = "TypeError",
                     "type(made_b)()" = "TypeError",
                     "type(made_f).__new__(type(made_f))" = "TypeError", still = "2",
                     type = "r_buffer"))
})

test_that("arguments arrive converted to R and results go back converted to Python", {
  use_py_fixture("numpy")
  seen <- NULL
  keep <- function(...) { seen <<- list(...); TRUE }
  vq_call("lambda f: f(np.array([1.5, 2.5]), {'a': 1, 'b': 'x'}, None, [1, 2, 3], 'txt', k=True)", keep)
  expect_identical(seen, list(c(1.5, 2.5), list(a = 1L, b = "x"), NULL, 1:3, "txt", k = TRUE))
  results <- list(
    list(function() list(a = 1, b = "x"), "r == {'a': 1.0, 'b': 'x'}"),
    list(function() c(1L, 2L), "r == [1, 2]"),
    list(function() NULL, "r is None"),
    list(function() function(z) z + 1, "r(1) == 2.0")
  )
  for (case in results) {
    vq_set("fn_result", case[[1]])
    expect_true(vq_eval(paste("(lambda r:", case[[2]], ")(fn_result())")), info = case[[2]])
  }
  # A value without a Python form is a Python error naming it.
  vq_set("fn_env", function() new.env())
  expect_match(tryCatch(vq_eval("fn_env()"), error = conditionMessage), "environment", fixed = TRUE)
})

test_that("scipy minimises an R objective and sorted() takes an R key", {
  connect_python()
  skip_without_python_modules("scipy")
  calls <- 0
  objective <- function(v) { calls <<- calls + 1; sum((v - c(1, -2))^2) + 3 }
  vq_run("import scipy.optimize")
  res <- vq_call("lambda f: (lambda r: {'x': r.x.tolist(), 'fun': float(r.fun), 'ok': bool(r.success)})(scipy.optimize.minimize(f, [0.0, 0.0]))",
                 objective)
  expect_true(res$ok)
  expect_equal(res$x, c(1, -2), tolerance = 1e-4)
  expect_equal(res$fun, 3, tolerance = 1e-8)
  expect_gt(calls, 2)
  expect_identical(vq_call("lambda f: sorted(['bb', 'a', 'ccc'], key=f)", nchar), c("a", "bb", "ccc"))
  expect_identical(vq_call("lambda f: sorted([3, 1, 2], key=f)", function(x) -x), c(3L, 2L, 1L))
})

test_that("an R error inside is a Python exception carrying R's message", {
  connect_python()
  vq_run(paste(
    "import vantorq",
    "def fn_catch(f):",
    "    try:",
    "        f()",
    "    except Exception as e:",
    "        return [type(e).__name__, isinstance(e, vantorq.RError), str(e)]",
    sep = "\n"))
  expect_identical(vq_call("fn_catch", function() stop("broke in R")), list("RError", TRUE, "broke in R"))
  # Uncaught, it comes back to R as an R error showing R's message.
  err <- tryCatch(vq_call("lambda f: f() + 1", function() stop("broke again")), error = identity)
  expect_s3_class(err, "vantorq_python_error")
  expect_match(conditionMessage(err), "RError: broke again", fixed = TRUE)
  # The R error is not printed on its way.
  expect_silent(tryCatch(vq_call("fn_catch", function() stop("quiet")), error = identity))
  expect_identical(vq_eval("1 + 1"), 2L)
})

test_that("every way R raises an error gives the RError R's message", {
  connect_python()
  vq_run(paste(
    "import vantorq",
    "def fn_message(f):",
    "    try:",
    "        f()",
    "    except vantorq.RError as e:",
    "        return str(e)",
    sep = "\n"))
  cases <- list(
    list(function() stop("by stop()"), "by stop()"),
    list(function() stop("ends in newlines\n\n"), "ends in newlines"),
    list(function() stop(""), ""),
    list(function() stop(simpleError("a condition object")), "a condition object"),
    list(function() stop(structure(class = c("own_error", "error", "condition"),
                                   list(message = "own class", call = NULL))), "own class"),
    list(function() log("a"), "non-numeric argument to mathematical function"),
    list(function() stop("\u00e9t\u00e9 \u2713"), "\u00e9t\u00e9 \u2713"),
    list(function() { warning("as error"); 1 }, "(converted from warning) as error"))
  for (case in cases) {
    got <- if (grepl("as error", case[[2]], fixed = TRUE))
      withr::with_options(list(warn = 2), vq_call("fn_message", case[[1]]))
    else vq_call("fn_message", case[[1]])
    expect_identical(got, case[[2]])
  }
  # Handlers established outside still see what the function signals.
  seen <- NULL
  got <- withCallingHandlers(vq_call("fn_message", function() { message("note"); stop("after") }),
                             message = function(m) {
                               seen <<- conditionMessage(m)
                               invokeRestart("muffleMessage")
                             })
  expect_identical(got, "after")
  expect_identical(seen, "note\n")
})

test_that("jumps to R handlers outside the call go on once Python's frames are gone", {
  connect_python()
  warns <- function() { warning("careful"); 1 }
  expect_identical(tryCatch(vq_call("lambda f: f() + 1", warns), warning = conditionMessage), "careful")
  expect_identical(withRestarts(vq_call("lambda f: f()", function() invokeRestart("fn_r", 5)),
                                fn_r = function(v) v * 2), 10)
  # A warning handled inside the call stays inside.
  expect_identical(withCallingHandlers(vq_call("lambda f: f() + 1", warns),
                                       warning = function(w) invokeRestart("muffleWarning")), 2)
  # Two levels down, the jump still reaches its handler.
  nested <- function() vq_call("lambda g: g()", warns)
  expect_identical(tryCatch(vq_call("lambda f: f()", nested), warning = conditionMessage), "careful")
  # Python sees vantorq.RJump; even when it catches it, the jump goes on
  # once the call returns, and later R calls of the same call do not run.
  vq_run(paste(
    "import vantorq",
    "fn_seen = []",
    "def fn_swallow(f, g):",
    "    try:",
    "        return f()",
    "    except vantorq.RJump:",
    "        fn_seen.append('RJump')",
    "    try:",
    "        g()",
    "    except vantorq.RJump:",
    "        fn_seen.append('RJump again')",
    "    return 'swallowed'",
    sep = "\n"))
  ran <- FALSE
  expect_identical(tryCatch(vq_call("fn_swallow", warns, function() ran <<- TRUE),
                            warning = function(w) "handler"), "handler")
  expect_identical(vq_eval("fn_seen"), c("RJump", "RJump again"))
  expect_false(ran)
  # An ordinary except clause lets it pass.
  vq_run(paste(
    "def fn_except(f):",
    "    try:",
    "        return f()",
    "    except Exception:",
    "        return 'caught by Python'",
    sep = "\n"))
  expect_identical(tryCatch(vq_call("fn_except", warns), warning = function(w) "handler"), "handler")
  expect_identical(vq_eval("1 + 1"), 2L)
})

test_that("calls nest both ways and stop with an error past the depth limit", {
  connect_python()
  down <- function(n) if (n == 0) 0 else vq_call("lambda f, n: f(n) + 1", down, n - 1)
  expect_identical(down(5), 5)
  # Without end: a RecursionError at the limit, and R goes on.
  child <- run_child({
    vq_connect(python)
    depth <- 0
    forever <- function(n) { depth <<- max(depth, n); Vantorq::vq_call("lambda f, n: f(n + 1)", forever, n) }
    msg <- tryCatch(forever(0), error = conditionMessage)
    list(msg = msg, depth = depth, after = vq_eval("1 + 1"))
  }, python = test_python())
  res <- expect_child_ok(child)
  expect_match(res$msg, "RecursionError: R functions and Python calls are nested too deeply", fixed = TRUE)
  expect_gt(res$depth, 5)
  expect_identical(res$after, 2L)
})

test_that("an R function called from another Python thread raises RuntimeError and never runs", {
  connect_python()
  ran <- 0
  vq_set("fn_counted", function() { ran <<- ran + 1; 1 })
  vq_run(paste(
    "import threading",
    "fn_seen = []",
    "def fn_thread():",
    "    try:",
    "        fn_counted()",
    "    except RuntimeError as e:",
    "        fn_seen.append(str(e))",
    "fn_t = threading.Thread(target=fn_thread)",
    "fn_t.start()",
    "fn_t.join()",
    sep = "\n"))
  expect_identical(vq_eval("fn_seen"),
                   "an R function can only be called on R's main thread, not from another Python thread")
  expect_identical(ran, 0)
  expect_identical(vq_eval("fn_counted()"), 1)
  expect_identical(ran, 1)
})

test_that("an R function dropped on another thread is released on R's thread", {
  connect_python()
  skip_without_test_entries()
  settle_garbage()  # earlier tests' garbage may take several collections
  base <- call_entry("Test_r_functions_alive")
  vq_set("fn_held", function() 1)
  expect_identical(call_entry("Test_r_functions_alive"), base + 1L)
  vq_run(paste(
    "import threading",
    "def fn_drop():",
    "    global fn_held",
    "    del fn_held",
    "fn_t = threading.Thread(target=fn_drop)",
    "fn_t.start()",
    "fn_t.join()",
    "del fn_t, fn_drop",
    sep = "\n"))
  invisible(vq_eval("1"))
  expect_identical(call_entry("Test_r_functions_alive"), base)
  # Dropped on the main thread: at once.
  vq_set("fn_held", function() 1)
  vq_run("del fn_held")
  expect_identical(call_entry("Test_r_functions_alive"), base)
})

test_that("Ctrl-C inside an R function called from Python stops the whole call", {
  skip_on_os("windows")
  child <- run_child({
    vq_connect(python)
    vq_run(paste(
      "fn_after = []",
      "def fn_runner(f):",
      "    try:",
      "        f()",
      "    finally:",
      "        fn_after.append('finally')",
      "    fn_after.append('went on')",
      sep = "\n"))
    # Ctrl-C while R sleeps and while R computes.
    sleeping <- function() { tools::pskill(Sys.getpid(), tools::SIGINT); Sys.sleep(30); "slept" }
    computing <- function() {
      tools::pskill(Sys.getpid(), tools::SIGINT)
      x <- 0
      for (i in 1:1e9) x <- x + 1
      x
    }
    outcome <- function(f) tryCatch(Vantorq::vq_call("fn_runner", f), interrupt = function(e) "interrupt",
                                    error = function(e) conditionMessage(e))
    list(sleeping = outcome(sleeping), computing = outcome(computing), after = vq_eval("fn_after"),
         later = vq_eval("1 + 1"))
  }, python = test_python(), timeout = 60)
  res <- expect_child_ok(child)
  expect_identical(res, list(sleeping = "interrupt", computing = "interrupt",
                             after = c("finally", "finally"), later = 2L))
})
