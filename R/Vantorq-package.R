#' Vantorq: an embedded Python interpreter for R
#'
#' Vantorq loads a CPython 3 interpreter into the running R process.  Start
#' with [vq_eval()] and [vq_run()]; the first call connects to the default
#' Python ([vq_connect()] chooses another).  Values convert both ways:
#' [vq_get()], [vq_set()], [vq_call()]; Python objects without an R form
#' are held as [Vantorq_Object] objects; Python exceptions become R
#' conditions ([vantorq_python_error]).  See `vignette("vantorq")`.
#'
#' @keywords internal
#' @useDynLib Vantorq, .registration = TRUE, .fixes = "C_"
#' @importFrom stats setNames
#' @importFrom utils .DollarNames
"_PACKAGE"
