#!/usr/bin/env bash
# Runs the test suite in an R process under valgrind's memcheck, against
# the checking build in .lib (make install VANTORQ_CPPFLAGS=-DVANTORQ_CHECKS
# first).  Child R processes that tests start run without valgrind.  One
# log per process in .lib/valgrind/; fails when the tests fail or memcheck
# counted any error that tools/valgrind.supp does not suppress.
#   VANTORQ_TEST_FILTER  the subset of test files to run
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
logs="$root/.lib/valgrind"
python=${TEST_PYTHON:-/usr/bin/python3}
rm -rf "$logs"
mkdir -p "$logs"
echo "running the tests under valgrind (filter: ${VANTORQ_TEST_FILTER:-none}); logs in $logs"
status=0
(cd "$root" &&
  VANTORQ_SANITIZED=1 VANTORQ_PYTHON="$python" R_LIBS="$root/.lib" \
  R -d "valgrind --tool=memcheck --leak-check=no --num-callers=40 --error-limit=no \
        --suppressions=$root/tools/valgrind.supp --log-file=$logs/memcheck.%p.log" \
    --vanilla --no-echo -f tools/run-tests.R) 2>&1 | tee "$logs/test.log" || status=1
[ "${PIPESTATUS[0]:-0}" -ne 0 ] && status=1
tail -1 "$logs/test.log" | grep -q " 0 failed" || status=1
errors=0
for f in "$logs"/memcheck.*.log; do
  n=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$f" | tail -1)
  [ -n "$n" ] && errors=$((errors + n))
done
ours=$(grep -l "Vantorq.so" "$logs"/memcheck.*.log 2>/dev/null | wc -l)
grep -h "ERROR SUMMARY" "$logs"/memcheck.*.log | sort | uniq -c
echo "memcheck errors: $errors (logs naming the library: $ours)"
[ "$errors" -eq 0 ] || status=1
exit $status
