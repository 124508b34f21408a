# Shared by the test-r-to-py-* files: run one R-to-Python converter, keep
# its result as a global of __main__, and look at it from Python.

# Converts x with r_to_py (or the converter named) into the global `name`.
r2py <- function(x, name = "r") invisible(call_entry("Test_r_to_py", x, name, PACKAGE = "Vantorq"))
r2py_with <- function(converter, x, name = "r") {
  invisible(call_entry("Test_r_to_py_with", converter, x, name, PACKAGE = "Vantorq"))
}

# What Python prints for an expression, as one string.
py_text <- function(expr) {
  paste(capture.output(vq_run(sprintf("print(%s)", expr))), collapse = "\n")
}
py_repr <- function(expr) py_text(sprintf("repr(%s)", expr))

# Expects a Python condition to hold; a failure shows the repr of `show`.
expect_py <- function(cond, show = "r") {
  expect_identical(py_text(sprintf("bool(%s)", cond)), "True", info = paste(cond, "with", py_repr(show)))
}

# The conversion options, read and set through their entry points, and an
# override for the length of `code`.
flag <- function(name) .Call(paste0("get_", name, "_flag"), PACKAGE = "Vantorq")
set_flag <- function(name, value) invisible(.Call(paste0("set_", name, "_flag"), as.integer(value), PACKAGE = "Vantorq"))
with_flag <- function(name, value, code) {
  old <- flag(name)
  set_flag(name, value)
  on.exit(set_flag(name, old))
  force(code)
}

py_names <- function(names) sprintf("[%s]", paste0("'", names, "'", collapse = ", "))

# Runs `code` with the helpers `names` of __R__ wrapped so that every call is
# appended to the Python list _calls as (name, args).
record_helpers <- function(names, code) {
  vq_run(paste0(
    "_calls = []\n_saved = {}\n",
    "def _wrap(name):\n",
    "    orig = getattr(__R__, name)\n",
    "    _saved[name] = orig\n",
    "    def rec(*args):\n",
    "        _calls.append((name, args))\n",
    "        return orig(*args)\n",
    "    setattr(__R__, name, rec)\n",
    "for _n in ", py_names(names), ":\n    _wrap(_n)\n"))
  on.exit({
    vq_run("for _n, _f in _saved.items():\n    setattr(__R__, _n, _f)")
    rebind_helpers()
  })
  rebind_helpers()
  force(code)
}

# Runs `code` with the helper `name` of __R__ replaced by the Python
# expression `replacement` (or removed when it is NULL).
with_helper <- function(name, replacement, code) {
  # A replaced helper is seen on the element-by-element path only: the fast
  # paths (numpy) do not call the helpers they stand in for.
  fast <- call_entry("vq_set_fast_paths", FALSE, PACKAGE = "Vantorq")
  vq_run(sprintf("_orig_%s = __R__.%s", name, name))
  on.exit({
    vq_run(sprintf("__R__.%s = _orig_%s", name, name))
    rebind_helpers()
    call_entry("vq_set_fast_paths", fast, PACKAGE = "Vantorq")
  })
  if (is.null(replacement)) vq_run(sprintf("delattr(__R__, '%s')", name))
  else vq_run(sprintf("__R__.%s = %s", name, replacement))
  rebind_helpers()
  force(code)
}

# The message of the error `code` raises, and its condition.
error_of <- function(code) tryCatch({ code; NULL }, error = function(e) e)
