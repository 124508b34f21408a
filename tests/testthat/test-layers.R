# The library's folders are layers, and every #include points down: a file
# includes files of its own folder and of the layers below it, never of a
# layer above it nor of a sibling at its own rank (the two conversion
# directions meet only in exec/ and at the top).  Read from the source tree;
# an installed package has no sources, so the test skips there.

# Rank of each folder under src/; "" is the top (init.cpp).  Folders of one
# rank are siblings.
layer_ranks <- c(core = 0, binding = 1, capture = 2, vocabulary = 3, R_Run_Fun = 3,
                 py_to_r = 4, r_to_py = 4, exec = 5, "." = 6)

# The folder a path relative to src/ lies in ("." for the top).
layer_of <- function(path) {
  parts <- strsplit(path, "/", fixed = TRUE)[[1]]
  if (length(parts) == 1) "." else parts[[1]]
}

# `path` (relative to src/, may hold "..") with the ".." parts resolved.
resolve_path <- function(path) {
  out <- character()
  for (p in strsplit(path, "/", fixed = TRUE)[[1]]) {
    if (p == "..") out <- utils::head(out, -1)
    else if (p != "." && p != "") out <- c(out, p)
  }
  paste(out, collapse = "/")
}

# One row per quoted #include in the .h and .cpp files under `src`:
# the including file, the included file (both relative to `src`) and whether
# the include points up or sideways.
include_table <- function(src) {
  files <- list.files(src, pattern = "\\.(h|cpp)$", recursive = TRUE)
  rows <- lapply(files, function(f) {
    lines <- readLines(file.path(src, f), warn = FALSE)
    inc <- regmatches(lines, regexec('^\\s*#\\s*include\\s*"([^"]+)"', lines))
    inc <- vapply(Filter(length, inc), `[[`, "", 2)
    if (!length(inc)) return(NULL)
    here <- dirname(f)
    target <- vapply(inc, function(i) {
      # Quoted includes are looked up beside the file first, then from src/
      # (-I.).
      beside <- resolve_path(if (here == ".") i else file.path(here, i))
      if (file.exists(file.path(src, beside))) beside else resolve_path(i)
    }, "")
    data.frame(file = f, target = unname(target), stringsAsFactors = FALSE)
  })
  tab <- do.call(rbind, rows)
  if (is.null(tab)) tab <- data.frame(file = character(), target = character())
  from <- vapply(tab$file, layer_of, "")
  to <- vapply(tab$target, layer_of, "")
  rank_from <- layer_ranks[from]
  rank_to <- layer_ranks[to]
  # A folder missing from the order is a fault too: it has to be placed.
  tab$wrong <- from != to & (is.na(rank_from) | is.na(rank_to) | rank_to >= rank_from)
  tab
}

wrong_includes <- function(src) {
  tab <- include_table(src)
  tab <- tab[tab$wrong, , drop = FALSE]
  if (nrow(tab) == 0) return(character())
  paste(tab$file, "->", tab$target)
}

test_that("the include check finds upward and sideways includes", {
  src <- withr::local_tempdir()
  files <- list(
    "core/entry.cpp" = c('#include "entry.h"', '#include "../binding/api_table.h"'),
    "core/entry.h" = '#include <cpp11/protect.hpp>',
    "binding/api_table.h" = '  #  include "../core/errors.h"',
    "py_to_r/dispatcher.cpp" = c('#include "../r_to_py/r_to_py.h"', '#include "../vocabulary/codes.h"'),
    "exec/call.cpp" = c('#include "../py_to_r/py_to_r.h"', '#include "../r_to_py/r_to_py.h"'),
    "vocabulary/handles.cpp" = '#include "../exec/py_call.h"',
    "shiny/new.cpp" = '#include "../core/entry.h"',
    "init.cpp" = c('#include "exec/entries.h"', '#include "core/entry.h"')
  )
  for (f in names(files)) {
    dir.create(file.path(src, dirname(f)), showWarnings = FALSE, recursive = TRUE)
    writeLines(files[[f]], file.path(src, f))
  }
  expect_setequal(wrong_includes(src), c(
    "core/entry.cpp -> binding/api_table.h",
    "py_to_r/dispatcher.cpp -> r_to_py/r_to_py.h",
    "vocabulary/handles.cpp -> exec/py_call.h",
    "shiny/new.cpp -> core/entry.h"
  ))
})

test_that("every #include of the library points down the layers", {
  src <- file.path(testthat::test_path(), "..", "..", "src")
  skip_if_not(file.exists(file.path(src, "init.cpp")), "no library sources beside the tests")
  tab <- include_table(src)
  # The layers are all there and the reading found the includes.
  expect_setequal(unique(vapply(tab$file, layer_of, "")), names(layer_ranks))
  expect_gt(nrow(tab), 100)
  expect_identical(wrong_includes(src), character())
})
