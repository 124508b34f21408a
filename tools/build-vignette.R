# Builds the vignettes with the installed package into inst/doc (the HTML,
# its source and the R code of its chunks), as R CMD build does, so that
# installing from the source directory installs them and
# vignette("vantorq") finds them.
suppressPackageStartupMessages(library(tools))
dir.create("inst/doc", showWarnings = FALSE, recursive = TRUE)
out <- normalizePath("inst/doc")
for (src in list.files("vignettes", pattern = "[.]Rmd$", full.names = TRUE)) {
  built <- buildVignette(src, dir = out, tangle = TRUE, quiet = TRUE)
  file.copy(src, out, overwrite = TRUE)
  # The chunks' R code is written beside the source as well: only inst/doc keeps it.
  unlink(sub("[.]Rmd$", ".R", src))
  cat("built", paste(basename(built), collapse = ", "), "in inst/doc\n")
}
