# Everything the R side of the package keeps between calls, in one
# environment.  One interpreter per R process.
.vq <- new.env(parent = emptyenv())

# The connection (R/connect.R).
.vq$connected <- FALSE   # an interpreter started by vq_connect() runs
.vq$closed <- FALSE      # vq_close() ended it: no other starts in this session
.vq$python <- NULL       # the probe's description of the Python in use
.vq$libraries <- NULL    # the optional libraries bound at start-up (numpy, scipy, nltk)
.vq$exited <- FALSE      # Python's exit handlers ran at R's exit (R/zzz.R)

# Conversions (R/convert.R, R/objects.R).
.vq$made_times <- FALSE  # a conversion made dates or date-times (see vq_result())
.vq$helper_ns <- NULL    # the namespace of inst/python/r_interface.py, once loaded
.vq$helpers <- NULL      # its functions as R objects, by name

# Errors (R/errors.R).
.vq$last_error <- NULL   # the last Python error condition, with its source lines added
