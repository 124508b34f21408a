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
