# Python objects in R: "Vantorq_Object" objects, their methods, callables as
# R functions, vq_import(), vq_py() and vq_to_r().

registry_size <- function() call_entry("vq_registry_size", PACKAGE = "Vantorq")

test_that("modules and values without an R form are objects naming their registry entry", {
  connect_python()
  math <- vq_import("math")
  expect_s3_class(math, "Vantorq_Object")
  expect_match(get(".name", envir = math), "^__R__\\.namespace\\[[0-9]+\\]$")
  expect_identical(vq_eval(get(".name", envir = math), convert = FALSE)$`__name__`, "math")
  expect_identical(format(math), vq_eval("repr(__import__('math'))"))
  expect_match(format(math), "^<module 'math' ")
  expect_identical(capture.output(res <- withVisible(print(math))), format(math))
  expect_false(res$visible)
  expect_error(vq_import(c("a", "b")), "single string")
  expect_error(vq_import("no_such_module_zz"), class = "vantorq_python_error")
})

test_that("$ and [[ read attributes, converted where they have an R form", {
  connect_python()
  math <- vq_import("math")
  expect_identical(math$pi, pi)
  expect_identical(math[["pi"]], pi)
  expect_identical(math$sqrt(16), 4)
  os <- vq_import("os")
  expect_s3_class(os$path, "Vantorq_Object")
  expect_identical(os$path$basename("/a/b.txt"), "b.txt")
  expect_error(math$no_such_attr, "AttributeError", class = "vantorq_python_error")
})

test_that("callables are R functions of class Vantorq_Object carrying their location", {
  connect_python()
  skip_without_python_modules("numpy")
  np <- vq_import("numpy")
  f <- np$zeros
  expect_true(is.function(f))
  expect_s3_class(f, "Vantorq_Object")
  expect_match(attr(f, "name"), "^__R__\\.namespace\\[[0-9]+\\]$")
  expect_identical(format(f), "<built-in function zeros>")
  expect_identical(np$array(1:3), 1:3)
  expect_identical(np$zeros(c(2L, 3L)), matrix(0, 2, 3))
  expect_identical(np$full(2L, fill_value = 7L), c(7L, 7L))
  # A callable is also an object: its attributes, and as an argument.
  expect_identical(f$`__name__`, "zeros")
  expect_identical(vq_call("callable", f), TRUE)
})

test_that("a held callable's call: arguments, caller frame, traceback and visibility at every arity", {
  connect_python()
  vq_run(paste("import sys",
               "def obj_seen(*a, **k):",
               "    return [list(a), k, sys._getframe(1).f_globals is globals()]",
               "def obj_fails(*a, **k):\n    raise ValueError('obj boom %d' % len(a))",
               "def obj_none(*a):\n    return None", sep = "\n"))
  seen <- vq_get("obj_seen", convert = FALSE)
  fails <- vq_get("obj_fails", convert = FALSE)
  none <- vq_get("obj_none", convert = FALSE)
  # Positional arguments one by one up to three, then the general way; with
  # keywords always the general way.
  cases <- list(list(), list(1L), list(1L, "b"), list(1L, "b", 2.5), list(1L, "b", 2.5, TRUE),
                list(1L, k = "v"), list(k = "v"))
  for (args in cases) {
    label <- paste(deparse(args), collapse = "")
    named <- if (is.null(names(args))) logical(length(args)) else nzchar(names(args))
    out <- do.call(seen, args)
    expect_identical(as.list(out[[1]]), unname(args[!named]), label = label)
    expect_identical(out[[2]], if (any(named)) args[named] else structure(list(), names = character(0)),
                     label = label)
    # The callee's caller is a Python frame in __main__.
    expect_true(out[[3]], label = label)
    e <- tryCatch(do.call(fails, args), error = identity)
    expect_s3_class(e, "builtins.ValueError")
    expect_match(conditionMessage(e), sprintf("obj boom %d", sum(!named)), label = label)
    # No frame of the library's call shows in the traceback.
    expect_false(grepl("vantorq call", e$traceback, fixed = TRUE), label = label)
    expect_match(e$traceback, "in obj_fails\n", label = label)
    expect_identical(withVisible(do.call(none, args[!named]))$visible, FALSE, label = label)
  }
  expect_identical(withVisible(seen())$visible, TRUE)
  expect_identical(withVisible(vq_call(none))$visible, FALSE)
})

test_that("[ reads and [<- assigns items with Python's keys; $<- and [[<- assign attributes", {
  connect_python()
  l <- vq_eval("[10, 20, 30]", convert = FALSE)
  expect_identical(l[0], 10L)
  expect_identical(l[-1], 30L)
  l[1] <- 99L
  expect_identical(vq_to_r(l), c(10L, 99L, 30L))
  d <- vq_eval("{'a': 1, 2: 'two'}", convert = FALSE)
  expect_identical(d["a"], 1L)
  expect_identical(d[2], "two")
  d["b"] <- "new"
  expect_identical(vq_to_r(d)$b, "new")
  skip_without_python_modules("numpy")
  m <- vq_call(vq_import("numpy")$arange, 6L, convert = FALSE)
  m <- vq_call(m$reshape, 2L, 3L, convert = FALSE)
  expect_identical(m[1, 2], 5L)
  m[0, 0] <- 100L
  expect_identical(m[0, 0], 100L)
  vq_run("class Api_Obj: pass")
  o <- vq_eval("Api_Obj()", convert = FALSE)
  o$size <- 3L
  o[["label"]] <- "x"
  vq_set("api_o", o)
  expect_identical(vq_eval("(api_o.size, api_o.label)"), list(3L, "x"))
  expect_error(l[10], "IndexError", class = "vantorq_python_error")
})

test_that("names(), completion, length(), format(), as.character() follow dir(), len(), repr(), str()", {
  connect_python()
  vq_run(c("class Api_Sized:", "    def __len__(self): return 4",
           "    def __repr__(self): return 'R!'", "    def __str__(self): return 'S!'",
           "    visible = 1", "    _hidden = 2"))
  o <- vq_eval("Api_Sized()", convert = FALSE)
  expect_identical(names(o), vq_eval("dir(Api_Sized())"))
  expect_identical(.DollarNames(o, ""), "visible")
  expect_identical(.DollarNames(vq_import("math"), "^sq"), "sqrt")
  expect_identical(length(o), 4L)
  expect_identical(length(vq_eval("object()", convert = FALSE)), 1L)
  expect_identical(format(o), "R!")
  expect_identical(as.character(o), "S!")
  expect_identical(capture.output(print(o)), "R!")
})

test_that("vq_py() keeps the Python form of an R value; vq_to_r() converts back", {
  connect_python()
  p <- vq_py(list(a = 1, b = "s"))
  expect_s3_class(p, "Vantorq_Object")
  expect_identical(format(p), "{'a': 1.0, 'b': 's'}")
  expect_identical(vq_to_r(p), list(a = 1, b = "s"))
  expect_identical(vq_to_r(vq_py(list(1L, 2L)), simplify = FALSE), list(1L, 2L))
  expect_identical(vq_to_r(5), 5)
  # The object stands for itself when handed back to Python.
  expect_true(vq_call("lambda a, b: a is b", p, p))
  d <- vq_py(as.Date("2020-05-17"))
  expect_identical(format(d), "datetime.date(2020, 5, 17)")
  expect_identical(vq_to_r(d), as.Date("2020-05-17"))
})
