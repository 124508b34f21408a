# Converter units: the package's own units and one added at run time go
# through the same registration function (R/units.R).

test_that("the package's own units are registered through the unit table", {
  units <- Vantorq:::vq_units
  expect_true(all(c("dates", "pandas_columns", "Matrix", "complex") %in% names(units)))
  pre <- Vantorq:::r_to_py_preprocessing
  for (unit in units) expect_true(all(unit$to_py %in% names(pre)), info = unit$name)
  types <- Vantorq:::py_to_r_types
  expect_identical(types$datetime.date, Vantorq:::py_to_r_date)
  expect_identical(units$dates$python, "vantorq.r_interface")
})

test_that("a unit of one Python module and one R file, registered at run time, converts both ways, nested in lists and dicts", {
  skip_if_no_python()
  res <- expect_child_ok(run_child({
    vq_connect(python = python)
    vq_set("unit_dir", dir)
    vq_run("import sys\nsys.path.insert(0, unit_dir)")
    # The R file is loaded with the package's namespace as its enclosure.
    unit <- new.env(parent = asNamespace("Vantorq"))
    sys.source(file.path(dir, "points.R"), envir = unit)
    p <- unit$point
    vq_set("pts", list(a = p(1, 2), b = list(p(3, 4), 5)))
    vq_run("import points\nmade = {'k': [points.Point(7.0, 8.0)], 'p': points.Point(1.0, 1.0)}")
    list(py = vq_eval(paste0("[type(pts['a']).__name__, pts['a'].x, type(pts['b'][0]).__name__, ",
                             "pts['b'][0].y, pts['b'][1]]")),
         back = vq_get("pts"),
         made = vq_get("made"),
         call = Vantorq::vq_call("lambda q: [q, type(q).__name__]", p(0, 9)),
         point = p)
  }, python = test_python(), dir = normalizePath(test_path("unit-example"))))
  p <- res$point
  expect_identical(res$py, list("Point", 1, "Point", 4, 5))
  expect_identical(res$back, list(a = p(1, 2), b = list(p(3, 4), 5)))
  expect_identical(res$made, list(k = list(p(7, 8)), p = p(1, 1)))
  expect_identical(res$call, list(p(0, 9), "Point"))
})

test_that("a unit's entries are checked when it registers", {
  reg <- Vantorq:::vq_register_unit
  cases <- list(
    list(function() reg(""), "needs a name"),
    list(function() reg("u", python = c("a", "b")), "one module name"),
    list(function() reg("u", to_py = list(function(x) x)), "'to_py' of a converter unit is a list named by R class"),
    list(function() reg("u", to_r = list(T = 1)), "every entry of 'to_r'")
  )
  for (case in cases) expect_error(case[[1]](), case[[2]], fixed = TRUE)
  expect_false("u" %in% names(Vantorq:::vq_units))
})
