# Converter units of the R interface.  A unit holds the conversions of one
# library or class family that are written in R and Python: what it
# recognises on each side, the R functions that convert, and the Python
# module those functions call.  The package's own units (dates and
# date-times, Matrix, complex vectors, data frames bound for pandas) are
# registered below through vq_register_unit(), and so is any unit added at
# run time: there is one table per direction.
#
#   r_to_py_preprocessing  R class (the first class of a value, or the
#                          package of an S4 object's class) -> function(x)
#                          giving what is converted instead, typically a
#                          Python object made by the unit's module.  The
#                          native library looks the class up here by name.
#   py_to_r_types          Python type name (a handle's "type") -> function(ref)
#                          giving the R value; `ref` stands for the Python
#                          object (vq_entry_ref()).  Applied for the R
#                          interface when a Python object would otherwise
#                          stay one (vq_wrap_handle()).  Its entry
#                          ".vq_to_r" is how the native library calls users'
#                          vq_to_r() methods (R/methods.R).
#
# Units written in C++ (numpy, pandas, scipy.sparse, ... in the native
# library) have their own table in each conversion direction; a unit here
# needs no compiled code.

r_to_py_preprocessing <- list()
py_to_r_types <- list()
vq_units <- list()

# Registers the converter unit `name` (again: its entries replace the
# earlier ones).
#   python  the name of the Python module the unit's R functions call
#           through vq_unit_call(); importable from sys.path, imported when
#           first called.  NULL for a unit that calls none.
#   to_py   named list: R class -> function(x), added to r_to_py_preprocessing
#   to_r    named list: Python type name -> function(ref), added to py_to_r_types
# Returns the unit's description, invisibly.
vq_register_unit <- function(name, python = NULL, to_py = list(), to_r = list()) {
  if (!is.character(name) || length(name) != 1L || is.na(name) || !nzchar(name))
    stop("a converter unit needs a name", call. = FALSE)
  if (!is.null(python) && (!is.character(python) || length(python) != 1L || is.na(python)))
    stop("the Python module of a converter unit is one module name", call. = FALSE)
  checked <- function(entries, arg, keys_are) {
    if (!length(entries)) return(list())
    keys <- names(entries)
    if (!is.list(entries) || is.null(keys) || any(is.na(keys) | !nzchar(keys)))
      stop(sprintf("'%s' of a converter unit is a list named by %s", arg, keys_are), call. = FALSE)
    if (!all(vapply(entries, is.function, NA)))
      stop(sprintf("every entry of '%s' of a converter unit is a function", arg), call. = FALSE)
    entries
  }
  to_py <- checked(to_py, "to_py", "R class")
  to_r <- checked(to_r, "to_r", "Python type name")
  unit <- list(name = name, python = python, to_py = names(to_py), to_r = names(to_r))
  pre <- r_to_py_preprocessing
  pre[names(to_py)] <- to_py
  types <- py_to_r_types
  types[names(to_r)] <- to_r
  units <- vq_units
  units[[name]] <- unit
  vq_set_table("r_to_py_preprocessing", pre)
  vq_set_table("py_to_r_types", types)
  vq_set_table("vq_units", units)
  invisible(unit)
}

# Assigns a table of the package's namespace; at run time its binding is
# locked, so it is unlocked for the assignment and locked again.
vq_set_table <- function(name, value) {
  ns <- topenv(environment(vq_set_table))
  locked <- bindingIsLocked(name, ns)
  if (locked) {
    unlockBinding(name, ns)
    on.exit(lockBinding(name, ns))
  }
  assign(name, value, envir = ns)
}

# fun(...) for a function of the Python module of the converter unit
# `unit`.  The module is imported once a session; its namespace dict is
# kept, nothing is added to __main__.
vq_unit_call <- function(unit, fun, ..., convert = TRUE) {
  module <- vq_units[[unit]]$python
  if (is.null(module)) stop(sprintf("the converter unit '%s' has no Python module", unit),
                            call. = FALSE)
  vq_module_call(module, fun, ..., convert = convert)
}

# fun(...) for the function `fun` of the Python module `module`.
vq_module_call <- function(module, fun, ..., convert = TRUE) {
  vq_call_id(vq_id(vq_module_function(module, fun)), list(...), simplify = TRUE,
             convert = convert)
}

# The function `fun` of the Python module `module` as an R object standing
# for it, kept for the session.
vq_module_function <- function(module, fun) {
  key <- paste0(module, "\r", fun)
  f <- .vq$unit_functions[[key]]
  if (is.null(f)) {
    ns <- .vq$unit_modules[[module]]
    if (is.null(ns)) {
      ns <- vq_call("lambda m: vars(__import__('importlib').import_module(m))", module,
                    convert = FALSE)
      .vq$unit_modules[[module]] <- ns
    }
    f <- ns[fun]
    .vq$unit_functions[[key]] <- f
  }
  f
}

# --- the package's own units (their functions: R/convert.R) ---------------

vq_register_unit("dates", python = "vantorq.r_interface",
                 to_py = list(Date = hook_Date, POSIXct = hook_POSIXct, POSIXlt = hook_POSIXlt),
                 to_r = list(datetime.date = py_to_r_date,
                             datetime.datetime = py_to_r_datetime,
                             # pandas' Timestamp, a datetime (to the microsecond in R).
                             Timestamp = py_to_r_datetime))
# Data frames bound for pandas get pandas' column types.
vq_register_unit("pandas_columns", python = "vantorq.r_interface",
                 to_py = list(data.frame = hook_data_frame, tbl_df = hook_data_frame,
                              data.table = hook_data_frame))
# "Matrix" is the hook of every class of that package (an S4 object is
# looked up under its class's package when its class has no entry).
vq_register_unit("Matrix", python = "vantorq.r_interface", to_py = list(Matrix = hook_Matrix))
# Complex vectors, for the R interface only (the native library asks for
# this entry only within the R interface's conversion scope).
vq_register_unit("complex", python = "vantorq.r_interface", to_py = list(complex = hook_complex))
# Users' methods (R/methods.R).  vq_py(): the native conversion asks this
# entry for every classed value of an R-interface call before the entries
# of its classes, so a user's method comes before the package's own.
# vq_to_r(): the native conversion calls this entry for an object whose
# type has a user's method, before any conversion of its own; without the
# entry, no method is looked up.
vq_register_unit("user_methods", to_py = list(.vq_py = vq_py_user),
                 to_r = list(.vq_to_r = vq_to_r_user))
