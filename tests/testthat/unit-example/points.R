# The R half of the example converter unit "points": an R point (a list of
# class "point") becomes a Python Point of the module points, and a Point
# comes back as the R point.  Registered through the function the package's
# own units use; `vq_register_unit` and `vq_unit_call` are the package's.
point <- function(x, y) structure(list(x = x, y = y), class = "point")

vq_register_unit(
  "points", python = "points",
  to_py = list(point = function(x) vq_unit_call("points", "point_from_r", x$x, x$y,
                                                convert = FALSE)),
  to_r = list(Point = function(ref) {
    xy <- vq_unit_call("points", "point_to_r", ref)
    point(xy[[1L]], xy[[2L]])
  }))
