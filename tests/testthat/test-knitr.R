# The knitr engine: Python chunks of an R Markdown document run through
# Vantorq, with their output in the document.

knit_text <- function(lines) {
  dir <- tempfile("knit-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  rmd <- file.path(dir, "doc.Rmd")
  writeLines(lines, rmd)
  md <- knitr::knit(rmd, output = file.path(dir, "doc.md"), quiet = TRUE, envir = new.env())
  readLines(md)
}

test_that("vantorq chunks run in one Python session, showing values and printed output", {
  connect_python()
  skip_if_not_installed("knitr")
  expect_true(is.function(knitr::knit_engines$get("vantorq")))
  md <- knit_text(c(
    "```{vantorq}",
    "# a comment",
    "api_k = [i * i for i in range(4)]",
    "api_k",
    "print('printed'); len(api_k)",
    "```",
    "",
    "```{vantorq, echo = FALSE}",
    "api_k[-1]",
    "```",
    "",
    "```{vantorq, error = TRUE}",
    "1 / 0",
    "'after the error'",
    "```",
    "",
    "```{r}",
    "vq_get('api_k')",
    "```",
    "",
    "```{vantorq, eval = FALSE}",
    "api_never = 1",
    "```"
  ))
  text <- paste(md, collapse = "\n")
  expect_match(text, "# a comment\napi_k = [i * i for i in range(4)]\napi_k\n```", fixed = TRUE)
  expect_match(text, "## [0, 1, 4, 9]", fixed = TRUE)
  expect_match(text, "## printed\n## 4", fixed = TRUE)
  expect_match(text, "```\n## 9\n```", fixed = TRUE)
  expect_false(grepl("api_k[-1]", text, fixed = TRUE))
  expect_match(text, "## ZeroDivisionError: division by zero", fixed = TRUE)
  expect_match(text, "## 'after the error'", fixed = TRUE)
  expect_match(text, "## [1] 0 1 4 9", fixed = TRUE)
  expect_match(text, "api_never = 1", fixed = TRUE)
  expect_false(vq_eval("'api_never' in globals()"))
})

test_that("a failing chunk stops knitting with the Python error", {
  connect_python()
  skip_if_not_installed("knitr")
  expect_error(console_of(knit_text(c("```{vantorq, error = FALSE}",
                                       "raise KeyError('api stop')", "```"))),
               "KeyError: 'api stop'")
})

test_that("python chunks run through Vantorq only when asked", {
  connect_python()
  skip_if_not_installed("knitr")
  saved <- knitr::knit_engines$get("python")
  on.exit(knitr::knit_engines$set(python = saved))
  vq_knitr_register(python = TRUE)
  md <- knit_text(c("```{python}", "api_py_chunk = 'vantorq ran this'", "api_py_chunk", "```"))
  expect_match(paste(md, collapse = "\n"), "## 'vantorq ran this'", fixed = TRUE)
  expect_identical(vq_get("api_py_chunk"), "vantorq ran this")
})

test_that("loading the package registers the engine, whether knitr is loaded before or after", {
  skip_if_not_installed("knitr")
  skip_if_not_installed("callr")
  for (knitr_first in c(FALSE, TRUE)) {
    got <- callr::r(function(knitr_first) {
      if (knitr_first) loadNamespace("knitr")
      library(Vantorq)
      own_python <- !identical(knitr::knit_engines$get("python"), Vantorq::vq_knitr_engine)
      list(vantorq = identical(knitr::knit_engines$get("vantorq"), Vantorq::vq_knitr_engine),
           own_python = own_python)
    }, args = list(knitr_first = knitr_first))
    expect_true(got$vantorq, label = paste("knitr first:", knitr_first))
    expect_true(got$own_python, label = paste("knitr first:", knitr_first))
  }
})

# What the chunks show: Python source blocks, and the values left out.

test_that("source blocks of Python chunks are marked as Python", {
  connect_python()
  skip_if_not_installed("knitr")
  text <- paste(knit_text(c("```{vantorq}", "disp_a = 1", "disp_a", "```",
                            "```{vantorq, lang = 'py3'}", "disp_a", "```")), collapse = "\n")
  expect_match(text, "```python\ndisp_a = 1\ndisp_a\n```", fixed = TRUE)
  expect_match(text, "```py3\ndisp_a\n```", fixed = TRUE)
  expect_false(grepl("```vantorq", text, fixed = TRUE))
})

test_that("a statement ending with ';' shows no value, whatever follows it on its line", {
  connect_python()
  skip_if_not_installed("knitr")
  text <- paste(knit_text(c(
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
    "```")), collapse = "\n")
  shown <- regmatches(text, gregexpr("## [^\n]*", text))[[1]]
  expect_identical(shown, c("## 202", "## 'x;'", "## '601;'", "## 701"))
})

test_that("matplotlib artists and lists or tuples of them show no value", {
  connect_python()
  skip_if_not_installed("knitr")
  skip_without_python_modules("matplotlib")
  withr::local_dir(withr::local_tempdir("knit-figures-"))  # the figures' files
  text <- paste(knit_text(c(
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
    "```")), collapse = "\n")
  expect_false(grepl("Line2D|Text\\(|BarContainer", text))
  shown <- regmatches(text, gregexpr("## [^\n]*", text))[[1]]
  expect_length(shown, 3L)
  expect_match(shown[[1]], "^## \\(")
  expect_identical(shown[[2]], "## []")
  expect_match(shown[[3]], "Axes")
})
