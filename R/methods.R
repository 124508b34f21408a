# Conversions users add: vq_py() is an S4 generic whose default dispatches
# on S3 classes, and vq_to_r() an S3 generic on the Python type (the
# classes of a Python object in R are its type's MRO).  Both are reached
# through the converter units' tables (R/units.R): the R-to-Python table's
# entry ".vq_py" is how the native conversion consults vq_py() for every
# classed value it meets, and the Python-to-R table's entry ".vq_to_r" how
# it calls a user's vq_to_r() method for an object it meets (the native
# library looks up, once per type and call, whether the type has one:
# src/py_to_r/user_methods.cpp).  The package's own conversions of a class
# are the default methods: a user's method comes first.

#' The Python object for an R value, and user conversions to Python
#'
#' `vq_py(x)` converts an R value to Python (as [vq_set()] does) and keeps
#' the result in Python, without converting it back.
#'
#' `vq_py()` is an S4 generic whose default dispatches on S3 classes, so a
#' class of your own gets a Python form with an S3 method,
#' `vq_py.myclass <- function(x, ...)`, or an S4 one,
#' `setMethod("vq_py", "MyClass", function(x, ...) ...)`.  A method returns
#' a Python object (made with [vq_call()], `convert = FALSE`, for instance)
#' or an R value, which is then converted without consulting the method of
#' that class again.  Every conversion of the R interface ([vq_set()],
#' [vq_call()], the methods of Python objects, `r.x` in Python chunks)
#' consults these methods for each classed R value it meets, at any depth
#' (in lists, data frame columns...); a user's method comes before the
#' package's own conversion of that class.  The low-level entry points apply
#' none.  Called by you, `vq_py()` always returns a Python object.
#'
#' @param x Any R value.
#' @param ... Passed on to methods.
#' @return A [Vantorq_Object].
#' @seealso [vq_to_r()] for the other direction.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' p <- vq_py(list(a = 1, b = 2))
#' p
#' p$keys()
#' vq_to_r(p)
#' # A class of one's own, as a Python complex number.
#' vq_py.polar <- function(x, ...) vq_call("complex", x$r * cos(x$t), x$r * sin(x$t),
#'                                          convert = FALSE)
#' z <- structure(list(r = 2, t = 0), class = "polar")
#' vq_call("abs", z)                 # 2: the polar number arrives as a complex
#' }
#' @export
#' @exportMethod vq_py
methods::setGeneric("vq_py", function(x, ...) {
  cls <- vq_py_method_class(x)
  if (!is.null(cls)) {
    .vq$py_dispatching <- c(cls, .vq$py_dispatching)
    on.exit(.vq$py_dispatching <- .vq$py_dispatching[-1L])
  }
  value <- standardGeneric("vq_py")
  if (inherits(value, "Vantorq_Object")) value else vq_py_default(value)
}, useAsDefault = function(x, ...) UseMethod("vq_py"))

#' @rdname vq_py
#' @method vq_py default
#' @export
vq_py.default <- function(x, ...) vq_py_default(x)

vq_py_default <- function(x) {
  if (!.vq$connected) vq_ensure_connected()
  vq_done(.Call(C_vq_py_register, x))
}

# The class whose user method of vq_py() applies to x: for an S4 object
# the first of its classes with an S4 method, else the first of its S3
# classes with an S3 method; NULL when there is none, for the package's own
# objects, and for the classes whose method is running (whose R result is
# being converted).  Looked up once per class vector in a call of the R
# interface (the look-ups are kept with the library's number of the call),
# so a method defined between two calls applies to the second.
vq_py_method_class <- function(x) {
  if (!is.object(x) || inherits(x, "Vantorq_Object")) return(NULL)
  call <- .Call(C_vq_call_number)
  if (!identical(call, .vq$py_methods_call)) {
    .vq$py_methods <- list()
    .vq$py_methods_call <- call
  }
  key <- paste(class(x), collapse = "\r")
  found <- if (call > 0) .vq$py_methods[[key]]
  if (is.null(found)) {
    found <- ""
    if (isS4(x)) {
      # The classes with a method of their own (the default is "ANY"):
      # one table read, so that classes without methods (most S4 objects,
      # a dgCMatrix among them) cost no search of their superclasses.
      defined <- setdiff(names(methods::getMethodsForDispatch(vq_py)), "ANY")
      if (length(defined)) for (c in methods::is(x)) if (c %in% defined) {
        found <- c
        break
      }
    }
    if (!nzchar(found)) {
      for (c in class(x)) if (vq_has_s3_method("vq_py", c)) {
        found <- c
        break
      }
    }
    if (call > 0) .vq$py_methods[[key]] <- found
  }
  if (!nzchar(found) || found %in% .vq$py_dispatching) NULL else found
}

# The entry ".vq_py" of the R-to-Python table, which the native conversion
# asks first for every classed value of an R-interface call: NULL when no
# user method applies, else the Python object the method gives.
vq_py_user <- function(x) {
  if (is.null(vq_py_method_class(x))) return(NULL)
  vq_py(x)
}

#' Convert a Python object to R, and user conversions to R
#'
#' `vq_to_r(x)` converts the Python object that a [Vantorq_Object] stands
#' for to R, as [vq_eval()] converts values.  Objects without an R form come
#' back as they are.
#'
#' `vq_to_r()` is an S3 generic that dispatches on the Python type: the
#' classes of a Python object in R are `"Vantorq_Object"`, then its type's
#' MRO as qualified names (`"__main__.Point"`, ..., `"builtins.object"`),
#' then `"vq_object"` (`"vq_callable"` and `"function"` for callables).
#' (`"Vantorq_Object"` comes first so that the package's own methods of
#' other generics apply before those another package may have for classes
#' of those names.)  A method `vq_to_r.__main__.Point <- function(x,
#' ..., simplify = TRUE)` gives objects of that type (and its subclasses)
#' an R form wherever they come back to R (results, list elements, dict
#' values), unless the caller asked for objects (`convert = FALSE`); it
#' gets the default conversion through `NextMethod()`.  Methods are
#' consulted only for objects of types other than None, bool, int, float,
#' str, bytes, list, tuple and dict, which the package converts itself,
#' and they come before the package's own conversion of that type (numpy
#' arrays, pandas frames and the like included).  What a conversion makes
#' on its way (the columns of a pandas frame, the elements of a numpy
#' array, dict keys) is not looked up.
#'
#' Such a method is found where it is defined in the global environment
#' or registered (`S3method(vq_to_r, <class>)` in a package's NAMESPACE,
#' or [registerS3method()]); whether a type has one is looked up once per
#' type in each call, so a method defined between two calls applies to
#' the second.  Calls whose values hold only the built-in types above look
#' up nothing.
#'
#' @param x A [Vantorq_Object]; any other value is returned unchanged.
#' @param ... Passed on to methods.
#' @inheritParams vq_eval
#' @return The value converted to R.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' x <- vq_eval("[1, 2, 3]", convert = FALSE)
#' x
#' vq_to_r(x)
#' vq_run("class Temp:\n    def __init__(self, c):\n        self.c = c")
#' vq_to_r.__main__.Temp <- function(x, ..., simplify = TRUE)
#'   structure(x$c, class = "celsius")
#' vq_eval("[Temp(20.5), Temp(30)]")
#' }
#' @export
vq_to_r <- function(x, ..., simplify = TRUE) UseMethod("vq_to_r")

#' @rdname vq_to_r
#' @export
vq_to_r.default <- function(x, ..., simplify = TRUE) {
  if (!inherits(x, "Vantorq_Object")) return(x)
  # The library converts x without consulting its class's method again
  # (this is the conversion NextMethod() reaches); what x holds is
  # consulted as usual.
  value <- .Call(C_vq_obj_to_r, vq_id(x), simplify)
  vq_result(value, simplify)
}

# The entry ".vq_to_r" of the Python-to-R table: the native conversion
# calls it with the object standing for a Python object whose type has a
# user's vq_to_r() method.
vq_to_r_user <- function(x, simplify = TRUE) vq_to_r(x, simplify = simplify)

# Whether an S3 method generic.class is defined where UseMethod() finds
# it: registered (S3method() of a package, registerS3method()) or a
# function visible from the global environment.  The package's own default
# methods do not count.
vq_has_s3_method <- function(generic, class) {
  name <- paste0(generic, ".", class)
  if (class == "default") return(FALSE)
  table <- .vq$s3_table
  if (is.null(table)) {
    table <- get(".__S3MethodsTable__.", envir = topenv(environment(vq_has_s3_method)))
    .vq$s3_table <- table
  }
  exists(name, envir = table, inherits = FALSE) ||
    exists(name, envir = globalenv(), mode = "function")
}

