#!/usr/bin/env bash
# Builds the package with AddressSanitizer and UndefinedBehaviorSanitizer
# into .lib-asan (from a copy of the sources in .build-asan, so the normal
# build's objects stay) and runs the test suite under them.  Reports go to
# .lib-asan/reports/ (one file per process, children included); the run
# fails when the tests fail or when any report names the library.
#   VANTORQ_TEST_FILTER  a subset of the test files, as for make test
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
lib="$root/.lib-asan"
build="$root/.build-asan/Vantorq"
reports="$lib/reports"
python=${TEST_PYTHON:-/usr/bin/python3}

rm -rf "$root/.build-asan" "$reports"
mkdir -p "$build" "$lib" "$reports"
# The sources without build products, local libraries or version control.
(cd "$root" && tar cf - --exclude=./.git --exclude='./.lib*' --exclude='./.build-*' \
   --exclude='*.o' --exclude='*.so' --exclude='*.dep' --exclude=./src/.build-flags .) |
  (cd "$build" && tar xf -)

echo "building the sanitizer build into $lib"
if ! VANTORQ_CPPFLAGS=-DVANTORQ_CHECKS R_MAKEVARS_USER="$root/tools/asan.mk" \
     MAKEFLAGS=-j$(nproc) R_LIBS="$lib" \
     R CMD INSTALL --no-test-load --library="$lib" "$build" >"$lib/install.log" 2>&1; then
  cat "$lib/install.log"
  exit 1
fi
grep -q -- "-fsanitize=address" "$lib/install.log" || { echo "the sanitizer flags did not reach the compiler"; exit 1; }

libasan=$(gcc -print-file-name=libasan.so)
echo "running the tests under ASan/UBSan ($libasan preloaded)"
# detect_leaks=0: R and CPython free little at exit, by design; leaks are
# the soak test's business.  Child processes inherit all of this.
# Instrumented frames are larger: give the deep-nesting tests the stack
# their depth limits assume.  VANTORQ_SANITIZED tells the soak test that
# resident memory is the sanitizer's (freed memory is held in quarantine).
ulimit -s 65536 2>/dev/null || ulimit -s unlimited 2>/dev/null || true
status=0
(cd "$root" &&
  VANTORQ_SANITIZED=1 LD_PRELOAD="$libasan" \
  ASAN_OPTIONS="detect_leaks=0:halt_on_error=1:abort_on_error=0:log_path=$reports/asan:handle_segv=0:allow_user_segv_handler=1" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan" \
  VANTORQ_PYTHON="$python" R_LIBS="$lib" \
  Rscript tools/run-tests.R) 2>&1 | tee "$lib/test.log" || status=1
[ "${PIPESTATUS[0]:-0}" -ne 0 ] && status=1
tail -1 "$lib/test.log" | grep -q " 0 failed" || status=1

# Every report, and those whose stack passes through the library.
all=$(ls "$reports" 2>/dev/null | wc -l)
ours=$(grep -l "Vantorq.so" "$reports"/* 2>/dev/null | wc -l)
asan_errors=$(cat "$reports"/asan.* 2>/dev/null | grep -c "ERROR: AddressSanitizer")
ubsan_errors=$(cat "$reports"/ubsan.* 2>/dev/null | grep -c "runtime error:")
echo "sanitizer reports: $all (AddressSanitizer errors: $asan_errors, UndefinedBehaviorSanitizer errors: $ubsan_errors, in the library's code: $ours)"
if [ "$all" -gt 0 ]; then
  for f in "$reports"/*; do echo "== $f"; head -40 "$f"; done
  status=1
fi
exit $status
