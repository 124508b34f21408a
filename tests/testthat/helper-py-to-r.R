# Calls into the Python-to-R converters: each evaluates a Python expression
# in __main__ and converts its value.
py_r <- function(expr, simplify = TRUE, convert = TRUE)
  call_entry("Test_py_to_r", expr, simplify, convert, PACKAGE = "Vantorq")
py_r__ <- function(expr, simplify = TRUE, convert = TRUE)
  call_entry("Test_py_to_r__", expr, simplify, convert, PACKAGE = "Vantorq")
py_conv <- function(expr, name, arg = 0L)
  call_entry("Test_py_converter", expr, name, arg, PACKAGE = "Vantorq")
py_container <- function(expr)
  .Call("test_get_container_type", expr, PACKAGE = "Vantorq")

# Runs `code` with the package's post-processing hook list replaced.
with_py_hooks <- function(hooks, code) {
  ns <- asNamespace("Vantorq")
  old <- get("py_to_r_postprocessing", envir = ns)
  unlockBinding("py_to_r_postprocessing", ns)
  assign("py_to_r_postprocessing", hooks, envir = ns)
  on.exit({
    assign("py_to_r_postprocessing", old, envir = ns)
    lockBinding("py_to_r_postprocessing", ns)
  })
  force(code)
}

is_handle <- function(x) inherits(x, "PythonObject")

# The warning for Python integers beyond R's integer range.
int_range <- "NAs introduced by coercion to integer range"
