# Python chunks reaching R (the object r), R chunks reaching Python's
# globals (vq_main), and matplotlib figures in the document.

# Knits `lines` in a fresh folder (under the session's temporary folder);
# returns the markdown text and the folder.
knit_doc <- function(lines) {
  dir <- tempfile("knit-bridge-")
  dir.create(dir)
  rmd <- file.path(dir, "doc.Rmd")
  writeLines(lines, rmd)
  old <- setwd(dir)
  on.exit(setwd(old))
  knitr::knit(rmd, output = file.path(dir, "doc.md"), quiet = TRUE, envir = new.env())
  list(text = paste(readLines(file.path(dir, "doc.md")), collapse = "\n"), dir = dir)
}

test_that("Python chunks read R variables through r and assign them", {
  connect_python()
  skip_if_not_installed("knitr")
  doc <- knit_doc(c(
    "```{r}",
    "bridge_x <- c(1.5, 2.5)",
    "bridge_df <- data.frame(a = 1:2)",
    "assign('odd name', 'odd', envir = environment())",
    "makeActiveBinding('bridge_bad', function() stop('active binding failed'), environment())",
    "```",
    "```{vantorq, error = TRUE}",
    "print(sum(r.bridge_x))",
    "print(r['odd name'])",
    "print(type(r.bridge_df).__name__)",
    "r.bridge_y = {'k': [1, 2]}",
    "r['bridge z'] = 'set by Python'",
    "r.bridge_missing",
    "r.bridge_bad",
    "```",
    "```{r}",
    "str(bridge_y)",
    "get('bridge z')",
    "```"))
  text <- doc$text
  expect_match(text, "## 4.0", fixed = TRUE)
  expect_match(text, "## odd", fixed = TRUE)
  # As vq_set() converts: a pandas DataFrame where pandas imports.
  if (vq_module_available("pandas")) expect_match(text, "## DataFrame", fixed = TRUE)
  expect_match(text, "AttributeError: R has no variable 'bridge_missing'", fixed = TRUE)
  expect_match(text, "RuntimeError: active binding failed", fixed = TRUE)
  expect_match(text, "## List of 1\n##  $ k: int [1:2] 1 2", fixed = TRUE)
  expect_match(text, '## [1] "set by Python"', fixed = TRUE)
})

test_that("r is bound only while a chunk runs and never replaces a global r", {
  connect_python()
  skip_if_not_installed("knitr")
  in_builtins <- "hasattr(__import__('builtins'), 'r')"
  expect_false(vq_eval(in_builtins))
  doc <- knit_doc(c(
    "```{vantorq}",
    "type(r).__name__",
    "```",
    "```{vantorq, error = TRUE}",
    "raise ValueError('chunk failed')",
    "```"))
  expect_match(doc$text, "## 'Vantorq.R'", fixed = TRUE)
  expect_false(vq_eval(in_builtins))
  vq_run("r = 'my own r'")
  on.exit(vq_run("del r"), add = TRUE)
  doc <- knit_doc(c("```{vantorq}", "r", "```"))
  expect_match(doc$text, "## 'my own r'", fixed = TRUE)
  expect_identical(vq_get("r"), "my own r")
  expect_false(vq_eval(in_builtins))
})

test_that("R chunks read and assign Python globals through vq_main", {
  connect_python()
  skip_if_not_installed("knitr")
  doc <- knit_doc(c(
    "```{vantorq}",
    "bridge_py = [1, 2, 3]",
    "```",
    "```{r}",
    "vq_main$bridge_py",
    "vq_main[['bridge_py']]",
    "vq_main$bridge_from_r <- list(a = 'from R')",
    "'bridge_py' %in% names(vq_main)",
    "```",
    "```{vantorq}",
    "bridge_from_r['a']",
    "```"))
  expect_match(doc$text, "## [1] 1 2 3\n```", fixed = TRUE)
  expect_match(doc$text, "## [1] TRUE", fixed = TRUE)
  expect_match(doc$text, "## 'from R'", fixed = TRUE)
  expect_error(vq_main$bridge_never_defined, "NameError", class = "vantorq_python_error")
  expect_error(vq_main[[1]], "single string")
})

test_that("matplotlib figures of a chunk appear in the document as images", {
  connect_python()
  skip_if_not_installed("knitr")
  skip_without_python_modules("matplotlib")
  doc <- knit_doc(c(
    "```{vantorq, fig_chunk}",
    "import matplotlib.pyplot as plt",
    "plt.plot([1, 2, 3], [3, 1, 2]); plt.show()",
    "print('between')",
    "fig = plt.figure()",
    "_ = plt.plot([1, 2], [2, 1])",
    "```",
    "```{vantorq, hidden_figs, fig.show = 'hide'}",
    "_ = plt.plot([0, 1])",
    "```"))
  text <- doc$text
  shown <- "![plot of chunk fig_chunk](figure/fig_chunk-1.png)"
  open_at_end <- "![plot of chunk fig_chunk](figure/fig_chunk-2.png)"
  expect_match(text, paste0(shown, "\n\n```python\nprint('between')\n```\n\n```\n## between"),
               fixed = TRUE)
  expect_match(text, open_at_end, fixed = TRUE)
  expect_true(regexpr(shown, text, fixed = TRUE) < regexpr(open_at_end, text, fixed = TRUE))
  for (f in c("fig_chunk-1.png", "fig_chunk-2.png")) {
    png <- file.path(doc$dir, "figure", f)
    expect_true(file.exists(png), info = f)
    expect_identical(readBin(png, "raw", 4L), as.raw(c(0x89, 0x50, 0x4e, 0x47)), info = f)
  }
  expect_false(grepl("hidden_figs-1.png", text, fixed = TRUE))
  # Every figure was closed, and pyplot.show is pyplot's own again.
  expect_identical(vq_eval("len(plt.get_fignums())"), 0L)
  expect_identical(vq_eval("plt.show.__module__"), "matplotlib.pyplot")
})
