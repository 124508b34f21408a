# Users extend conversion: vq_py() methods (S3 and S4) for R classes, and
# vq_to_r() methods on the Python type, consulted at any depth.

test_that("a Python object's R classes are the package's, its type's MRO, then the kind", {
  connect_python()
  vq_run("class MethPoint:\n    pass\nclass MethPoint3(MethPoint):\n    pass")
  expect_identical(class(vq_eval("MethPoint3()", convert = FALSE)),
                   c("Vantorq_Object", "__main__.MethPoint3", "__main__.MethPoint",
                     "builtins.object", "vq_object"))
  expect_identical(class(vq_eval("len", convert = FALSE)),
                   c("Vantorq_Object", "builtins.builtin_function_or_method", "builtins.object",
                     "vq_callable", "function"))
  expect_identical(Vantorq:::vq_type(vq_eval("MethPoint()", convert = FALSE)), "MethPoint")
})

test_that("S3 and S4 extensions convert both ways, nested in lists and dicts", {
  connect_python()
  vq_run(paste("class MethXY:",
               "    def __init__(self, x, y):\n        self.x = x\n        self.y = y",
               "    def __repr__(self):\n        return 'MethXY(%r, %r)' % (self.x, self.y)",
               "class MethXYZ(MethXY):\n    pass", sep = "\n"))
  local_methods <- function(env = parent.frame()) {
    assign("vq_py.meth_xy", function(x, ...) vq_call("MethXY", x$x, x$y, convert = FALSE),
           envir = globalenv())
    assign("vq_to_r.__main__.MethXY", function(x, ..., simplify = TRUE)
      structure(list(x = x$x, y = x$y), class = "meth_xy"), envir = globalenv())
    withr::defer(rm(list = c("vq_py.meth_xy", "vq_to_r.__main__.MethXY"), envir = globalenv()),
                 envir = env)
  }
  local_methods()
  xy <- structure(list(x = 1, y = 2), class = "meth_xy")
  p <- vq_py(xy)
  expect_s3_class(p, "__main__.MethXY")
  vq_set("meth_v", list(a = xy, b = list(xy, 5)))
  expect_identical(vq_eval("repr(meth_v)"), "{'a': MethXY(1.0, 2.0), 'b': [MethXY(1.0, 2.0), 5.0]}")
  expect_identical(vq_get("meth_v"), list(a = xy, b = list(xy, 5)))
  # Subclasses, positional results, call arguments.
  expect_identical(vq_eval("(MethXYZ(3.0, 4.0), 1)"), list(structure(list(x = 3, y = 4), class = "meth_xy"), 1L))
  expect_identical(vq_call("lambda v: v", list(k = xy)), list(k = xy))
  # Never under convert = FALSE, never for the low-level entry points.
  expect_s3_class(vq_eval("MethXY(1, 2)", convert = FALSE), "Vantorq_Object")
  expect_error(.Call("r_set_py", "__main__", "meth_low", xy, PACKAGE = "Vantorq"), NA)
  expect_identical(vq_eval("type(meth_low).__name__"), "dict")

  # S4: a method returning an R value, converted without the method again.
  methods::setClass("MethKelvin", representation(k = "numeric"), where = globalenv())
  methods::setMethod("vq_py", "MethKelvin", function(x, ...) x@k - 273.15, where = globalenv())
  on.exit(methods::removeMethod("vq_py", "MethKelvin", where = globalenv()), add = TRUE)
  k <- methods::new("MethKelvin", k = 300)
  expect_equal(vq_call("lambda v: v", k), 300 - 273.15)
  expect_equal(vq_call("lambda v: v[1]['t']", list(1, list(t = k))), 300 - 273.15)
  expect_s3_class(vq_py(k), "builtins.float")
  # A subclass without a method of its own takes its superclass's; a class
  # given a method between two calls has it from the second call on.
  methods::setClass("MethKelvinPlus", contains = "MethKelvin", where = globalenv())
  methods::setClass("MethRankine", representation(r = "numeric"), where = globalenv())
  expect_equal(vq_call("lambda v: v", methods::new("MethKelvinPlus", k = 274.15)), 1)
  rk <- methods::new("MethRankine", r = 491.67)
  expect_error(vq_call("lambda v: v", rk), class = "vantorq_conversion_error")
  methods::setMethod("vq_py", "MethRankine", function(x, ...) x@r / 1.8 - 273.15, where = globalenv())
  on.exit(methods::removeMethod("vq_py", "MethRankine", where = globalenv()), add = TRUE)
  expect_equal(vq_call("lambda v: v", rk), 0)
  # An S3 method answering with an R value of its own class again.
  assign("vq_py.meth_same", function(x, ...) structure(unclass(x) * 2, class = "meth_same"),
         envir = globalenv())
  on.exit(rm("vq_py.meth_same", envir = globalenv()), add = TRUE)
  expect_identical(vq_call("lambda v: v", structure(21, class = "meth_same")), 42)
})

test_that("a user's method comes before the package's own conversion; NextMethod() reaches it", {
  connect_python()
  assign("vq_py.Date", function(x, ...) format(x, "%Y/%m/%d"), envir = globalenv())
  assign("vq_to_r.datetime.date", function(x, ..., simplify = TRUE) {
    v <- NextMethod()
    attr(v, "seen") <- TRUE
    v
  }, envir = globalenv())
  on.exit(rm(list = c("vq_py.Date", "vq_to_r.datetime.date"), envir = globalenv()))
  expect_identical(vq_call("lambda v: v", as.Date("2024-02-29")), "2024/02/29")
  got <- vq_eval("__import__('datetime').date(2024, 2, 29)")
  expect_identical(got, structure(as.Date("2024-02-29"), seen = TRUE))
  # A Python object never dispatches vq_py().
  obj <- vq_eval("object()", convert = FALSE)
  expect_identical(vq_call("lambda v: v is None", obj), FALSE)
})

# vq_to_r() methods for types the library converts itself (numpy, pandas)
# and for a class of the user's, wherever such an object comes back to R.
# Each method wraps the default conversion (NextMethod()) in a list of
# class "meth_seen", so a case shows both that it ran and what it got.
define_py_fixture("to_r_methods", paste(
  "import numpy as np, pandas as pd",
  "class Point:\n    def __init__(self, x):\n        self.x = x",
  "meth_arr = np.arange(3)",
  "meth_df = pd.DataFrame({'a': [1, 2]})",
  "meth_pt = Point(1.5)", sep = "\n"), needs = c("numpy", "pandas"))

local_to_r_method <- function(class, env = parent.frame()) {
  name <- paste0("vq_to_r.", class)
  assign(name, function(x, ..., simplify = TRUE) structure(list(NextMethod()), class = "meth_seen"),
         envir = globalenv())
  withr::defer(rm(list = name, envir = globalenv()), envir = env)
}

test_that("vq_to_r() methods apply to results, list elements and dict values of every type", {
  use_py_fixture("to_r_methods")
  is_point <- function(v) inherits(v, "__main__.Point") && identical(v$x, 1.5)
  cases <- list(
    list(class = "numpy.ndarray", var = "meth_arr", default = function(v) identical(v, 0:2)),
    list(class = "pandas.core.frame.DataFrame", var = "meth_df",
         default = function(v) identical(v, data.frame(a = 1:2))),
    list(class = "__main__.Point", var = "meth_pt", default = is_point))
  for (case in cases) {
    local({
      local_to_r_method(case$class)
      held_call <- vq_eval(sprintf("lambda: %s", case$var))
      reached <- list(
        vq_eval = vq_eval(case$var),
        vq_get = vq_get(case$var),
        held_call = held_call(),
        vq_to_r = vq_to_r(vq_get(case$var, convert = FALSE)),
        list_element = vq_eval(sprintf("[1, ('a', [%s])]", case$var))[[2]][[2]][[1]],
        dict_value = vq_eval(sprintf("{'k': {'j': %s}}", case$var))$k$j)
      for (way in names(reached)) {
        got <- reached[[way]]
        expect_s3_class(got, "meth_seen")
        expect_true(case$default(got[[1]]), info = paste(case$class, way))
      }
      # Never under convert = FALSE.
      held <- vq_eval(case$var, convert = FALSE)
      expect_s3_class(held, case$class)
      expect_false(inherits(held, "meth_seen"))
      expect_s3_class(vq_eval(sprintf("[%s]", case$var), convert = FALSE), "builtins.list")
    })
  }
})

test_that("vq_to_r() methods are looked up once per type and call, never for built-in types", {
  use_py_fixture("to_r_methods")
  lookups <- function(expr) {
    before <- call_entry("vq_user_method_lookups")
    force(expr)
    call_entry("vq_user_method_lookups") - before
  }
  expect_identical(lookups(vq_eval("[1, 2.5, 'a', b'x', None, True, (1, {'k': [1, 2]})]")), 0)
  expect_identical(lookups(vq_eval("1 + 1")), 0)
  many <- "[meth_pt] * 20 + [{'a': meth_arr}] * 20"
  expect_identical(lookups(vq_eval(many)), 2)
  # A method defined after a call is seen by the next one.
  expect_s3_class(vq_eval("meth_pt"), "Vantorq_Object")
  local_to_r_method("__main__.Point")
  got <- NULL
  expect_identical(lookups(got <- vq_eval(many)), 2)
  expect_true(all(vapply(got[1:20], inherits, NA, "meth_seen")))
  expect_identical(got[[21]]$a, 0:2)
})

test_that("registered vq_to_r() methods apply too, and a failing one is a conversion error", {
  use_py_fixture("to_r_methods")
  table <- get(".__S3MethodsTable__.", envir = asNamespace("Vantorq"))
  registerS3method("vq_to_r", "pandas.core.generic.NDFrame",
                   function(x, ..., simplify = TRUE) "a pandas object")
  on.exit(rm("vq_to_r.pandas.core.generic.NDFrame", envir = table))
  expect_identical(vq_eval("[meth_df, pd.Series([1])]"), list("a pandas object", "a pandas object"))
  assign("vq_to_r.__main__.Point", function(x, ..., simplify = TRUE) stop("no points here"),
         envir = globalenv())
  on.exit(rm("vq_to_r.__main__.Point", envir = globalenv()), add = TRUE)
  err <- tryCatch(vq_eval("{'p': meth_pt}"), error = identity)
  expect_s3_class(err, "vantorq_conversion_error")
  expect_match(conditionMessage(err), "vq_to_r() method for the Python type '__main__.Point' failed: no points here",
               fixed = TRUE)
})

test_that("what a conversion makes on its way consults no vq_to_r() method", {
  use_py_fixture("to_r_methods")
  vq_run("meth_obj_df = pd.DataFrame({'o': [np.arange(2), np.arange(3)]})")
  expected <- list(series = vq_eval("pd.Series([1.5, 2.5])"), frame = vq_eval("meth_obj_df"),
                   keys = vq_eval("{np.int64(1): 2}"))
  local_to_r_method("numpy.ndarray")
  local_to_r_method("numpy.int64")
  expect_identical(vq_eval("pd.Series([1.5, 2.5])"), expected$series)
  expect_identical(vq_eval("meth_obj_df"), expected$frame)
  # Dict keys are names; a numpy int value is a value.
  got <- vq_eval("{np.int64(1): np.int64(2)}")
  expect_identical(names(got), names(expected$keys))
  expect_s3_class(got[[1]], "meth_seen")
})

test_that("a method defined between two calls applies to the second, both ways", {
  connect_python()
  vq_run("class MethLater:\n    pass\nmeth_later = MethLater()")
  type_of <- vq_eval("lambda v: type(v).__name__")
  x <- structure(list(a = 1), class = "meth_later")
  expect_identical(type_of(x), "dict")
  expect_s3_class(vq_eval("meth_later"), "__main__.MethLater")
  assign("vq_py.meth_later", function(x, ...) vq_eval("meth_later", convert = FALSE),
         envir = globalenv())
  assign("vq_to_r.__main__.MethLater", function(x, ..., simplify = TRUE) "later",
         envir = globalenv())
  on.exit(rm(list = c("vq_py.meth_later", "vq_to_r.__main__.MethLater"), envir = globalenv()))
  # Held calls, which end without the R interface's last step, included.
  expect_identical(type_of(x), "MethLater")
  expect_identical(vq_eval("meth_later"), "later")
  expect_identical(type_of(list(x)), "list")
  expect_identical(vq_call(type_of, x), "MethLater")
})
