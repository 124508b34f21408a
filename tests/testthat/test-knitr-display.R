# What knitr chunks show: Python source blocks, and the values left out.

knit_lines <- function(lines) {
  dir <- tempfile("knit-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  rmd <- file.path(dir, "doc.Rmd")
  writeLines(lines, rmd)
  old <- setwd(dir)
  on.exit(setwd(old), add = TRUE)
  md <- knitr::knit(rmd, output = file.path(dir, "doc.md"), quiet = TRUE, envir = new.env())
  paste(readLines(md), collapse = "\n")
}

test_that("source blocks of Python chunks are marked as Python", {
  connect_python()
  skip_if_not_installed("knitr")
  text <- knit_lines(c("```{vantorq}", "disp_a = 1", "disp_a", "```",
                       "```{vantorq, lang = 'py3'}", "disp_a", "```"))
  expect_match(text, "```python\ndisp_a = 1\ndisp_a\n```", fixed = TRUE)
  expect_match(text, "```py3\ndisp_a\n```", fixed = TRUE)
  expect_false(grepl("```vantorq", text, fixed = TRUE))
})

test_that("a statement ending with ';' shows no value, whatever follows it on its line", {
  connect_python()
  skip_if_not_installed("knitr")
  text <- knit_lines(c(
    "```{vantorq}",
    "101 + 1;",
    "201 + 1  # shown",
    "301 + 1;  # a comment after the semicolon",
    "401 + 1 ; ",
    "disp_s = 'x;'; disp_s",
    "disp_s;",
    "(501 +",
    " 1);",
    "'601;'",
    "print(701);",
    "```"))
  shown <- regmatches(text, gregexpr("## [^\n]*", text))[[1]]
  expect_identical(shown, c("## 202", "## 'x;'", "## '601;'", "## 701"))
})

test_that("matplotlib artists and lists or tuples of them show no value", {
  connect_python()
  skip_if_not_installed("knitr")
  skip_without_python_modules("matplotlib")
  text <- knit_lines(c(
    "```{vantorq}",
    "import matplotlib",
    "matplotlib.use('Agg')",
    "import matplotlib.pyplot as plt",
    "plt.plot([1, 2, 3])",
    "plt.text(0, 0, 'a')",
    "(plt.axhline(1), plt.axvline(1))",
    "plt.bar([1, 2], [3, 4])",
    "plt.xlim()",
    "[]",
    "[plt.gca(), 1]",
    "```"))
  expect_false(grepl("Line2D|Text\\(|BarContainer", text))
  shown <- regmatches(text, gregexpr("## [^\n]*", text))[[1]]
  expect_length(shown, 3L)
  expect_match(shown[[1]], "^## \\(")
  expect_identical(shown[[2]], "## []")
  expect_match(shown[[3]], "Axes")
})
