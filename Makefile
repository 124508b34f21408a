# Set-up and checks.  Every target installs what it needs when it is missing.
#   make demo    start Python from R and show conversions (VANTORQ_PYTHON, else the
#                Python vq_discover() marks)
#   make test    the whole test suite, against the installed package (built
#                with the internal checks)
#   make check-long       the suite with the long round-trip and soak runs
#   make check-asan       the suite under AddressSanitizer and UBSan (.lib-asan)
#   make check-valgrind   the suite under valgrind's memcheck
#   make check-gctorture  the conversions under R's gctorture
#   make bench   the benchmark suite beside the peer bridge; writes bench/RESULTS.md
#   make docs    regenerate NAMESPACE and man/ from the roxygen comments in R/
#   make vignette  rebuild the vignette (inst/doc) and install it
#   make check   R CMD build, then R CMD check --no-manual of the tarball (in .check/)
#   make check-bare  the same against a Python without numpy and the other optional
#                libraries (BARE_PYTHON; in .check-bare/)
#   make check-cran  R CMD check --as-cran of the tarball (CRAN_SETUP=debian, path
#                or none: with Debian's Python, the discovered one, no Python)
#   make format  reformat src/ by .clang-format
R_LIB   := $(CURDIR)/.lib
RSCRIPT := R_LIBS=$(R_LIB) Rscript
TEST_PYTHON ?= /usr/bin/python3
# Extra preprocessor flags for the library; `make test` builds with the
# internal checks on (-DVANTORQ_CHECKS).  R CMD INSTALL hands the variable
# to src/Makevars through the environment.
VANTORQ_CPPFLAGS ?=
CHECK_CPPFLAGS := -DVANTORQ_CHECKS

CHECK_DIR := $(CURDIR)/.check

.PHONY: deps install vignette demo test docs bench check check-bare check-cran format clean check-asan check-valgrind check-gctorture check-long

deps:
	@tools/install-deps.sh

INSTALL_PACKAGE = VANTORQ_CPPFLAGS="$(VANTORQ_CPPFLAGS)" MAKEFLAGS=-j$$(nproc) R_LIBS=$(R_LIB) \
  R CMD INSTALL --no-test-load --library=$(R_LIB) . >$(R_LIB)/install.log 2>&1 \
  || { cat $(R_LIB)/install.log; exit 1; }

# The vignette is built with the installed package into inst/doc when it is
# missing or older than its source, then installed with the package, so that
# vignette("vantorq") works in R started with R_LIBS=.lib.  Its chunks run
# in VANTORQ_PYTHON when set, else in the test Python (numpy, pandas, scipy).
VIGNETTE_HTML := inst/doc/vantorq.html
DOC_PYTHON = $(or $(VANTORQ_PYTHON),$(TEST_PYTHON))

install: deps
	@mkdir -p $(R_LIB)
	@tools/build-flags.sh src "$(VANTORQ_CPPFLAGS)"
	@$(INSTALL_PACKAGE)
	@if [ ! -f $(VIGNETTE_HTML) ] || [ vignettes/vantorq.Rmd -nt $(VIGNETTE_HTML) ]; then \
	  if VANTORQ_PYTHON=$(DOC_PYTHON) $(RSCRIPT) tools/build-vignette.R >$(R_LIB)/vignette.log 2>&1; then \
	    $(INSTALL_PACKAGE); \
	  else echo "The vignette could not be built; see $(R_LIB)/vignette.log"; fi; \
	fi

# Rebuilds the vignette and installs it.
vignette:
	@rm -f $(VIGNETTE_HTML)
	@$(MAKE) --no-print-directory install

demo: install
	@$(RSCRIPT) tools/demo.R

test:
	@$(MAKE) --no-print-directory install VANTORQ_CPPFLAGS="$(CHECK_CPPFLAGS)"
	@VANTORQ_PYTHON=$(TEST_PYTHON) $(RSCRIPT) tools/run-tests.R

bench:
	@tools/install-deps.sh bench
	@$(MAKE) --no-print-directory install
	@VANTORQ_PYTHON=$(TEST_PYTHON) $(RSCRIPT) bench/run.R

docs: deps
	@tools/install-deps.sh check
	@Rscript -e 'roxygen2::roxygenise(load_code = roxygen2::load_source)'

check: deps
	@tools/install-deps.sh check
	@rm -rf $(CHECK_DIR) && mkdir -p $(CHECK_DIR)
	@cd $(CHECK_DIR) && VANTORQ_PYTHON=$(TEST_PYTHON) R CMD build $(CURDIR)
	@cd $(CHECK_DIR) && VANTORQ_PYTHON=$(TEST_PYTHON) MAKEFLAGS=-j$$(nproc) \
	  R CMD check --no-manual --run-donttest Vantorq_*.tar.gz
	@! grep -q "^Status:.*\(ERROR\|WARNING\)" $(CHECK_DIR)/Vantorq.Rcheck/00check.log

# The check against a Python without numpy, pandas, scipy, cvxopt and nltk:
# BARE_PYTHON, by default the first python3 on the PATH (resolved to its
# executable), which must not have numpy.
BARE_PYTHON ?= $(shell python3 -c 'import sys; print(sys.executable)' 2>/dev/null)
check-bare:
	@if [ -z "$(BARE_PYTHON)" ]; then echo "no python3 on the PATH: set BARE_PYTHON"; exit 1; fi
	@if "$(BARE_PYTHON)" -c 'import numpy' 2>/dev/null; then \
	  echo "$(BARE_PYTHON) has numpy: set BARE_PYTHON to a Python without it"; exit 1; fi
	@echo "Checking against $(BARE_PYTHON)"
	@$(MAKE) --no-print-directory check TEST_PYTHON="$(BARE_PYTHON)" CHECK_DIR=$(CURDIR)/.check-bare

# R CMD check --as-cran (without the PDF manual) of the built tarball, in
# .check-cran/<setup>:
#   make check-cran                  Debian's Python (VANTORQ_PYTHON=/usr/bin/python3)
#   make check-cran CRAN_SETUP=path  VANTORQ_PYTHON unset: the Python vq_discover() marks
#   make check-cran CRAN_SETUP=none  no Python at all (tools/without-python.sh, in a
#                                    mount namespace of its own: needs root)
# CRAN's checks that need the network are left out (_R_CHECK_CRAN_INCOMING_REMOTE_).
CRAN_SETUP ?= debian
check-cran: deps
	@tools/install-deps.sh check
	@rm -rf $(CURDIR)/.check-cran/$(CRAN_SETUP) && mkdir -p $(CURDIR)/.check-cran/$(CRAN_SETUP)
	@cd $(CURDIR)/.check-cran/$(CRAN_SETUP) && VANTORQ_PYTHON=$(TEST_PYTHON) R CMD build $(CURDIR)
	@cd $(CURDIR)/.check-cran/$(CRAN_SETUP) && export _R_CHECK_CRAN_INCOMING_REMOTE_=false \
	  MAKEFLAGS=-j$$(nproc); case "$(CRAN_SETUP)" in \
	  debian) VANTORQ_PYTHON=$(TEST_PYTHON) R CMD check --as-cran --no-manual Vantorq_*.tar.gz ;; \
	  path) env -u VANTORQ_PYTHON R CMD check --as-cran --no-manual Vantorq_*.tar.gz ;; \
	  none) unshare -m $(CURDIR)/tools/without-python.sh \
	          R CMD check --as-cran --no-manual Vantorq_*.tar.gz ;; \
	  *) echo "CRAN_SETUP must be debian, path or none"; exit 2 ;; esac
	@! grep -q "^Status:.*\(ERROR\|WARNING\)" $(CURDIR)/.check-cran/$(CRAN_SETUP)/Vantorq.Rcheck/00check.log

check-long:
	@$(MAKE) --no-print-directory install VANTORQ_CPPFLAGS="$(CHECK_CPPFLAGS)"
	@VANTORQ_LONG=1 VANTORQ_PYTHON=$(TEST_PYTHON) $(RSCRIPT) tools/run-tests.R

check-asan: deps
	@TEST_PYTHON=$(TEST_PYTHON) tools/check-asan.sh

# Under valgrind scipy.stats cannot be imported (its boost extensions
# need long double arithmetic that valgrind does not emulate), so neither
# can nltk: the two files that test nltk trees are left out.  The rest of
# the suite (perl regular expression on the file names) takes about ten
# minutes.
VALGRIND_FILTER ?= ^(?!py-to-r-classify$$|py-to-r-shapes$$)
check-valgrind:
	@tools/install-deps.sh valgrind
	@$(MAKE) --no-print-directory install VANTORQ_CPPFLAGS="$(CHECK_CPPFLAGS)"
	@TEST_PYTHON=$(TEST_PYTHON) VANTORQ_TEST_FILTER="$(VALGRIND_FILTER)" tools/check-valgrind.sh

check-gctorture:
	@$(MAKE) --no-print-directory install VANTORQ_CPPFLAGS="$(CHECK_CPPFLAGS)"
	@VANTORQ_GCTORTURE=1 VANTORQ_TEST_FILTER=Vantorq-gctorture VANTORQ_PYTHON=$(TEST_PYTHON) \
	  $(RSCRIPT) tools/run-tests.R

format:
	@clang-format -i src/*.cpp src/*/*.cpp src/*/*.h

clean:
	rm -rf $(R_LIB) $(CHECK_DIR) .check-bare .check-cran inst/doc .lib-asan .build-asan src/*.o src/*/*.o src/*.so src/.build-flags src/Makevars
