# Process-wide state of the R side: whether and to which Python we are
# connected.  One interpreter per R process.
.vq <- new.env(parent = emptyenv())
.vq$connected <- FALSE
.vq$python <- NULL

vq_entry_available <- function(name) {
  is.loaded(name, PACKAGE = "Vantorq")
}
# Set when a conversion made dates or date-times (see vq_finish()).
.vq$made_times <- FALSE
