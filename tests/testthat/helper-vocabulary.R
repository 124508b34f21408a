# Helpers of the vocabulary tests.

# An entry point of the package's library.
voc_call <- function(name, ...) call_entry(name, ...)

# str() of a Python expression evaluated in __main__, read back through the
# console (Python output reaches R's console).
voc_py_str <- function(expr) {
  out <- utils::capture.output(vq_run(sprintf("print(str(%s))", expr)))
  paste(out, collapse = "\n")
}

# The registry entry a handle names, as a Python expression.
voc_entry <- function(handle) sprintf("__R__.namespace[%d]", handle$id)

# Runs `fun` in a fresh R process with this package's library path.
voc_child <- function(fun, env = character(0), args = list()) {
  callr::r(fun, args = args, libpath = .libPaths(),
           env = c(callr::rcmd_safe_env(), env))
}

# An S4 object of a class named `cls` with one slot, name = "x".
s4_object <- function(cls) {
  where <- new.env()
  methods::setClass(cls, methods::representation(name = "character"), where = where)
  methods::new(methods::getClass(cls, where = where), name = "x")
}
