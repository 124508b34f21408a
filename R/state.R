# Process-wide state of the R side: whether and to which Python we are
# connected.  One interpreter per R process.
.vq <- new.env(parent = emptyenv())
.vq$connected <- FALSE
.vq$python <- NULL

vq_entry_available <- function(name) {
  is.loaded(name, PACKAGE = "Vantorq")
}
# The conversion state of the call in progress (see vq_value()).
.vq$convert <- TRUE
.vq$made_times <- FALSE
