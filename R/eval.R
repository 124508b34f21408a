#' Evaluate a Python expression
#'
#' Evaluates `expr` with the globals of `__main__` and converts its value to
#' R: `None` is `NULL`; `bool`, `int`, `float` and `str` are vectors of
#' length one; lists and tuples are R lists, or vectors when their elements
#' share one type and `simplify` is `TRUE` (`None` among them is `NA`);
#' dicts are named lists, named tuples (such as the results of scipy.stats
#' tests) too; complex numbers are complex; numpy arrays are vectors,
#' matrices and arrays (datetime64 as `POSIXct`, timedelta64 as `difftime`,
#' integers beyond R's range as doubles, structured arrays as data frames,
#' object arrays as lists); pandas data frames are data frames (categoricals
#' as factors, date-times as `POSIXct` in their time zone, nullable types
#' with `NA`; repeated row names made unique); scipy and cvxopt sparse
#' matrices are slam's simple triplet matrices (see [as_dgCMatrix()]);
#' `datetime.date` and `datetime.datetime` are `Date` and `POSIXct` (time
#' zone kept; a list of them is a `Date` or `POSIXct` vector when
#' `simplify` is `TRUE`).
#' Anything else comes back as a [Vantorq_Object] standing for the Python
#' object.  A Python exception becomes an R error of class
#' [vantorq_python_error].
#'
#' @param expr A Python expression (a string; the elements of a character
#'   vector are joined by newlines).
#' @param simplify When `TRUE`, lists and tuples whose elements share one
#'   type become R vectors.
#' @param convert When `FALSE`, the result is not converted but returned as
#'   a [Vantorq_Object].
#' @return The value converted to R (see Details).
#' @seealso [vq_run()] for statements, [vq_exec()] for the variables a
#'   block assigns, [vq_get()], [vq_call()].
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_eval("1 + 1")
#' vq_eval("[1, 2, 3]")
#' vq_eval("[1, 'a']")
#' vq_eval("{'a': 1, 'b': [1, 2]}")
#' vq_eval("__import__('datetime').date(2024, 2, 29)")
#' vq_eval("range(3)", convert = FALSE)
#' }
#' @export
vq_eval <- function(expr, simplify = TRUE, convert = TRUE) {
  # The library connects first when needed and passes the value through
  # vq_result() when that has work.
  .Call(C_vq_eval_text, expr, simplify, convert)
}

#' Run a block of Python statements and get the variables it assigned
#'
#' The block runs as Python runs a module: with the dictionary of
#' `__main__` as its globals and its locals, so functions, classes,
#' comprehensions, recursion and imports used inside functions all see what
#' the block defines.  The variables the block assigned (at its own level:
#' assignments, imports, `def`, `class`, loop targets...) and those whose
#' binding it created or changed otherwise (a function's `global`,
#' `globals()`) come back as a named list, converted as by [vq_eval()]; by
#' default they stay globals of `__main__`.  Variables only mutated in place
#' (`x.append(1)`) or deleted are not returned.
#'
#' @param code Python statements.
#' @param merge When `TRUE`, the block's bindings stay in `__main__`.  When
#'   `FALSE`, every binding is put back as it was before the block ran
#'   (names it created are removed), also when the block fails.
#' @param override When merging, whether the block's value of a name that
#'   existed before replaces the old one in `__main__` (`TRUE`) or the old
#'   value is kept there and the block's value is only returned (`FALSE`).
#' @inheritParams vq_eval
#' @return A named list of the variables the block bound, in the order of
#'   the globals of `__main__`, or `NULL` when it bound none.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_exec("a = 1\nb = a + 1")
#' vq_exec("def sq(x):\n    return x * x\nsquares = [sq(i) for i in range(4)]")
#' vq_exec("tmp = 'only here'", merge = FALSE)
#' vq_eval("'tmp' in globals()")
#' }
#' @export
vq_exec <- function(code, merge = TRUE, override = TRUE, simplify = TRUE, convert = TRUE) {
  if (!.vq$connected) vq_ensure_connected()
  value <- .Call(C_vq_exec_block, code, merge, override, simplify, convert)
  vq_result(value, simplify)
}

#' Read a Python value
#'
#' Reads a variable (or any expression) of `__main__` and converts it as
#' [vq_eval()] does.
#'
#' @param name A Python expression naming the value, e.g. `"x"`,
#'   `"os.sep"` or `"d['key']"`.
#' @inheritParams vq_eval
#' @return The value converted to R.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_run("x = [1, 2, 3]")
#' vq_get("x")
#' vq_get("x", simplify = FALSE)
#' vq_get("x", convert = FALSE)
#' }
#' @export
vq_get <- function(name, simplify = TRUE, convert = TRUE) {
  # The library connects first when needed and passes the value through
  # vq_result() when that has work.
  .Call(C_vq_eval_text, name, simplify, convert)
}

#' Assign an R value in Python
#'
#' Converts `value` to Python and assigns it: a global of `__main__`, or,
#' with `target`, an attribute of that object (an item when the target is
#' a dict).  R values convert as follows: `NULL` is `None`; vectors of
#' length one are scalars (`bool`, `int`, `float`, `str`); longer vectors
#' are lists (of the package's typed list class); named lists are dicts,
#' other lists lists; matrices, arrays and data frames keep their shape;
#' `Date` and `POSIXct` become `datetime.date` and `datetime.datetime` (a
#' list of them for a vector of another length than one, `NA` giving
#' `None`); complex vectors complex numbers (numpy complex128 arrays with
#' the "numpy" hint); the Matrix package's sparse matrices scipy CSC
#' matrices (its dense ones convert as base matrices); data frames given
#' to pandas ([as_pandas()]) get Categorical and datetime64 columns; a
#' [Vantorq_Object] is the object it stands for; an R function is a Python
#' callable that calls it in R (see [vq_r_functions]).  An R value without
#' a Python form (an environment, a formula, a call...) is an error.  Type
#' hints choose other forms: see [vq_hint()] and [vq_options()].
#'
#' @param name The name to assign (a string): a valid Python identifier for
#'   a global or an attribute (an R error otherwise); any text for the key
#'   of a dict.
#' @param value Any R value.
#' @param target `NULL` for a global of `__main__`, or a Python expression
#'   naming an object, or a [Vantorq_Object].
#' @return `value`, invisibly.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_set("x", list(a = 1, b = "s"))
#' vq_eval("x['a'] + 1")
#' vq_set("c", 3L, target = "x")      # x['c'] = 3
#' vq_eval("x")
#' vq_set("when", as.Date("2024-02-29"))
#' vq_eval("when.year")
#' vq_set("area", function(r) pi * r^2)  # a Python callable
#' vq_eval("area(2)")
#' }
#' @export
vq_set <- function(name, value, target = NULL) {
  # A global of __main__: one .Call, which checks the name too.
  if (is.null(target) && .vq$connected) {
    if (vq_done(.Call(C_vq_set_global, name, value)) != 0L)
      stop(sprintf("could not assign the Python global '%s'", name), call. = FALSE)
    return(invisible(value))
  }
  if (!.vq$connected) vq_ensure_connected()
  if (!is.character(name) || length(name) != 1L || is.na(name))
    stop("'name' must be a single string", call. = FALSE)
  if (is.null(target)) {
    rc <- vq_done(.Call(C_vq_set_global, name, value))
    if (rc != 0L) stop(sprintf("could not assign the Python global '%s'", name), call. = FALSE)
    return(invisible(value))
  }
  obj <- if (is.character(target)) vq_get(target, convert = FALSE) else target
  if (!inherits(obj, "Vantorq_Object")) stop("'target' must name a Python object", call. = FALSE)
  if (identical(vq_type(obj), "dict") || isTRUE(vq_helper_call("is_dict", obj)))
    .Call(C_vq_obj_setitem, vq_id(obj), name, value)
  else {
    .Call(C_vq_check_name, name)
    .Call(C_vq_obj_setattr, vq_id(obj), name, value)
  }
  invisible(vq_done(value))
}

#' Call a Python callable
#'
#' Converts the arguments to Python (as [vq_set()] does), calls `fun` and
#' converts the result to R (as [vq_eval()] does).  Unnamed arguments are
#' passed by position, named ones as keywords.  A callable that R holds as
#' a [Vantorq_Object] can also be called as an R function, `f(...)`; use
#' `vq_call()` for `simplify` or `convert`.
#'
#' @param fun A Python expression naming a callable (e.g. `"len"`,
#'   `"math.sqrt"`), or a callable [Vantorq_Object].
#' @param ... Arguments, converted to Python.  (Keyword arguments named
#'   `simplify` or `convert` are taken by `vq_call()` itself; pass those in
#'   a dict with `vq_call("lambda f, kw: f(**kw)", fun, list(convert = 1))`.)
#' @inheritParams vq_eval
#' @return The result converted to R; `NULL` (Python's `None`) invisibly.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_call("max", 3, 7, 5)
#' vq_call("sorted", list(3, 1, 2), reverse = TRUE)
#' vq_call("round", 3.14159, ndigits = 2L)  # 2L: Python wants an int, 2 is a float
#' if (vq_eval("__import__('importlib.util').util.find_spec('numpy') is not None")) {
#'   np <- vq_import("numpy")
#'   a <- vq_call(np$linspace, 0, 1, 5L, convert = FALSE)
#'   a
#' }
#' vq_call("sorted", list("bb", "a", "ccc"), key = nchar)  # an R key function
#' }
#' @export
vq_call <- function(fun, ..., simplify = TRUE, convert = TRUE) {
  # A held callable carries its registry id: one .Call, no lookup.  A name
  # is evaluated and called in one .Call, without registering the callable
  # (connecting first when needed).  (The held callable's entry point
  # passes the value through vq_result() itself.)  Calls made for their
  # effect (None) print nothing, as in Python.
  if (is.function(fun)) {
    # The library reads its registry id and session.
    value <- .Call(C_vq_obj_call_fun, fun, list(...), simplify, convert)
    return(if (is.null(value)) invisible() else value)
  }
  value <- if (is.character(fun)) {
    .Call(C_vq_call_name, fun, list(...), simplify, convert)
  } else {
    if (!inherits(fun, "Vantorq_Object")) stop("'fun' must name a Python callable", call. = FALSE)
    .Call(C_vq_obj_call_list, vq_id(fun), list(...), simplify, convert)
  }
  value <- vq_result(value, simplify)
  if (is.null(value)) invisible(value) else value
}

# Calls registry entry `id` with `args` (unnamed ones positional, named
# ones keywords).  Calls made for their effect (None) print nothing, as in
# Python.
vq_call_id <- function(id, args, simplify = TRUE, convert = TRUE) {
  value <- vq_result(.Call(C_vq_obj_call_list, id, args, simplify, convert), simplify)
  if (is.null(value)) invisible(value) else value
}

#' R functions called from Python
#'
#' An R function sent to Python (by [vq_set()], as an argument of
#' [vq_call()] or of a method of a [Vantorq_Object], inside lists and
#' dicts) is a Python callable: calling it calls the function in R, with
#' the positional and keyword arguments converted to R (as [vq_eval()]
#' converts values) and the result converted back to Python (as
#' [vq_set()] converts values).  So R functions serve as objectives of
#' `scipy.optimize`, keys of `sorted()`, callbacks of any Python library.
#'
#' - An R error inside the function is the Python exception
#'   `vantorq.RError`, whose message is R's message: Python code can catch
#'   it.  Not caught, it reaches R as an error of class
#'   "vantorq_python_error" that shows R's message.
#' - A jump to R code outside the call, such as a warning caught by
#'   `tryCatch(warning = )` around the [vq_call()] that led there, goes
#'   through Python as `vantorq.RJump` (which, like `KeyboardInterrupt`,
#'   ordinary `except Exception` clauses let pass) and then on to its R
#'   handler, even when Python catches it.
#' - Ctrl-C while the function runs stops the whole call: Python sees
#'   `KeyboardInterrupt` (its `finally` clauses run), R an interrupt.
#' - Calls nest: the R function may call Python, which may call R again.
#'   Past a depth limit (100 levels, or half of the C stack, whichever
#'   comes first) the call raises Python's `RecursionError` instead of
#'   overflowing the stack.
#' - R runs on its main thread only.  Called from another Python thread,
#'   the function raises `RuntimeError` without running.  Python threads
#'   otherwise keep running while R works or waits: R's main thread holds
#'   the interpreter's lock only while the package calls Python, and what
#'   those threads print is shown on the R console, in order, when the
#'   package is next called.
#'
#' @name vq_r_functions
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' # An R key function.
#' vq_call("sorted", list("bb", "a", "ccc"), key = nchar)
#' # An R objective minimised by scipy, where this Python has it.
#' if (vq_module_available("scipy")) {
#'   vq_run("import scipy.optimize")
#'   vq_call("lambda f: scipy.optimize.minimize(f, [0.0, 0.0]).x.round(4).tolist()",
#'           function(p) sum((p - c(1, 2))^2))
#' }
#' # An R error caught in Python.
#' vq_run(c("import vantorq",
#'          "def safely(f):",
#'          "    try:",
#'          "        return f()",
#'          "    except vantorq.RError as e:",
#'          "        return 'R said: ' + str(e)"))
#' vq_call("safely", function() stop("no data"))
#' }
NULL

#' Import a Python module
#'
#' Imports the module (as Python's `importlib.import_module()` does) and
#' returns it without binding a name in `__main__`.
#'
#' With `delay_load = TRUE`, `vq_import()` neither connects to Python nor
#' imports: the first use that reaches Python (reading an attribute with
#' `$`, calling a function, printing, passing the module to Python)
#' connects with the usual choice of Python (see [vq_connect()]) and then
#' imports it, so a package may call `vq_import()` in its `.onLoad()` and
#' leave the choice of Python to its users.  A delayed import that fails is
#' an R error at that first use, naming the module.
#'
#' With `convert = FALSE`, everything read from the module stays a Python
#' object (a [Vantorq_Object]) until [vq_to_r()] converts it: its
#' attributes, the results of calling its functions, and in turn their
#' attributes, items, call results and operator results.
#'
#' @param module The module's name, e.g. `"math"`, `"numpy"` or
#'   `"os.path"`.
#' @param delay_load Whether to import on first use instead of now.
#' @param convert When `FALSE`, values read from the module are not
#'   converted to R.
#' @return The module as a [Vantorq_Object]; its attributes are reached
#'   with `$`, and its functions are R functions.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' math <- vq_import("math")
#' math$pi
#' math$sqrt(2)
#' head(names(math))
#' # Imported when first used:
#' json <- vq_import("json", delay_load = TRUE)
#' json$dumps(list(a = 1L))
#' # Results stay in Python:
#' m <- vq_import("math", convert = FALSE)
#' r <- m$sqrt(2)
#' r
#' vq_to_r(r)
#' }
#' @export
vq_import <- function(module, delay_load = FALSE, convert = TRUE) {
  if (!is.character(module) || length(module) != 1L || is.na(module))
    stop("'module' must be a single string", call. = FALSE)
  if (isTRUE(delay_load)) return(vq_delayed_module(module, convert))
  if (!.vq$connected) vq_ensure_connected()
  m <- vq_import_now(module)
  if (isTRUE(convert)) m else vq_held(m)
}

