# A short R session that starts Python and shows conversions both ways.
library(Vantorq)
chosen <- Sys.getenv("VANTORQ_PYTHON", "")
vq_connect()
info <- vq_info()
cat(sprintf("Using the Python at %s (%s), %s.\n", info$executable, sub(" .*", "", info$version),
            if (nzchar(chosen)) "named by VANTORQ_PYTHON" else "the first one vq_discover() marks"))
cat("To use another: VANTORQ_PYTHON=/path/to/python3 make demo, or in R,",
    "vq_connect(python = \"/path/to/python3\") before any other call.\n\n")
print(info)

show <- function(label, value) {
  cat("\n## ", label, "\n", sep = "")
  str(value)
}

vq_run("import sys\nprint('Hello from Python', sys.version.split()[0])")
show("vq_eval('1 + 1')", vq_eval("1 + 1"))
show("a Python list of ints", vq_eval("[1, 2, None, 4]"))
show("a Python dict", vq_eval("{'a': 1.5, 'b': ['x', 'y'], 'c': None}"))

vq_set("x", list(a = 1, b = "s", c = c(TRUE, FALSE)))
cat("\nR list sent to Python as x:\n")
vq_run("print(type(x).__name__, x)")
show("x['a'] + 1", vq_eval("x['a'] + 1"))

math <- vq_import("math")
show("math$sqrt(2)", math$sqrt(2))
show("vq_call('sorted', list(3, 1, 2), reverse = TRUE)",
     vq_call("sorted", list(3, 1, 2), reverse = TRUE))

has <- function(mod) isTRUE(vq_eval(sprintf("__import__('importlib.util').util.find_spec('%s') is not None", mod)))
if (has("numpy")) {
  np <- vq_import("numpy")
  show("np$zeros(c(2L, 3L))", np$zeros(c(2L, 3L)))
  vq_set("m", as_numpy(matrix(1:6, 2)))
  vq_run("print('numpy array from an R matrix:', m.tolist())")
} else cat("\n(numpy is not installed for this Python: skipping the numpy examples)\n")
if (has("pandas")) {
  vq_set("df", as_pandas(data.frame(a = 1:3, b = c("x", "y", "z"))))
  vq_run("print(df)")
  show("the pandas frame back in R", vq_get("df"))
} else cat("(pandas is not installed for this Python: skipping the pandas examples)\n")

err <- tryCatch(vq_eval("1/0"), vantorq_python_error = function(e) e)
cat("\nA Python error as an R condition:\n", conditionMessage(err), "\n", sep = "")

cat("\nMore: start R with R_LIBS=.lib, then library(Vantorq); vignette(\"vantorq\")",
    "and ?vq_eval.\n")
