# Everything the R side of the package keeps between calls, in one
# environment.  One interpreter per R process.
.vq <- new.env(parent = emptyenv())

# The connection (R/connect.R).
.vq$connected <- FALSE   # an interpreter started by vq_connect() runs
.vq$closed <- FALSE      # vq_close() ended it: no other starts in this session
.vq$python <- NULL       # the probe's description of the Python in use
.vq$libraries <- NULL    # the optional libraries bound at start-up (numpy, scipy, nltk)
.vq$session <- NULL      # the token of the interpreter that objects made now belong to
.vq$numpy_suggested <- FALSE  # the other candidates were asked for numpy once

# Conversions (R/convert.R, R/objects.R).
.vq$made_times <- FALSE  # a conversion made dates or date-times (see vq_result())
.vq$unit_modules <- list()    # the namespaces of the converter units' Python modules (R/units.R)
.vq$unit_functions <- list()  # their functions as R objects, by module and name

# Python warnings shown during the call from R now running, given as R
# warnings when it ends (R/errors.R).
.vq$python_warnings <- list()

# Users' vq_py() methods (R/methods.R): the look-ups of the running call
# (and its number), and the classes whose method runs.  (The native library
# looks up the vq_to_r() methods.)
.vq$py_methods <- list()
.vq$py_methods_call <- 0
.vq$py_dispatching <- character(0)

# Conversion options of the R side (R/options.R).
.vq$numpy_default <- TRUE   # matrices, arrays and data frames go to numpy and pandas

# R variables that Python code reads and assigns (R/knitr.R).
.vq$r_access <- FALSE    # the library has the getter and setter
.vq$r_scope <- NULL      # the environment they use (a knitted chunk's), else the global one
