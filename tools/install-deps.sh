#!/usr/bin/env bash
# Installs, only when missing, the Debian packages this project needs to
# build, demonstrate and test the package.  Usage:
#   tools/install-deps.sh           core: R, headers, test packages (the peer among them),
#                                   Python 3 and its libraries
#   tools/install-deps.sh bench     also the packages the benchmarks use
#   tools/install-deps.sh check     also what R CMD check and the docs need
set -eu

core="r-base-core r-base-dev r-cran-testthat r-cran-cpp11 r-cran-callr r-cran-withr \
  r-cran-slam r-cran-nlp r-cran-matrix r-cran-knitr r-cran-rmarkdown pandoc \
  libpython3.11 libpython3-dev python3 \
  python3-numpy python3-pandas python3-scipy python3-cvxopt python3-nltk \
  python3-matplotlib python3-sklearn python3-statsmodels python3-venv r-cran-reticulate"
extra=""
for arg in "$@"; do
  case "$arg" in
    bench) extra="$extra r-cran-bench" ;;
    check) extra="$extra r-cran-roxygen2 pandoc qpdf devscripts" ;;
    asan)  extra="$extra libclang-rt-14-dev" ;;
    valgrind) extra="$extra valgrind" ;;
    *) echo "unknown set: $arg" >&2; exit 2 ;;
  esac
done

missing=""
for p in $core $extra; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
