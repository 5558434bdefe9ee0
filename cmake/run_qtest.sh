#!/bin/sh
# Runs one Qt Test executable for CTest and tells CTest how it went by the exit code.
# A run in which cases were skipped and none failed exits 77, which CTest reports as
# skipped. Qt Test's own exit code is the number of failed cases; CTest's skip
# pattern would report a run with both a skipped and a failed case as skipped, so
# the decision is made here instead, and a failure always stays a failure.
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
"$@" >"$log" 2>&1
rc=$?
cat "$log"
if [ "$rc" -eq 0 ]; then
  if grep -q '^SKIP   :' "$log"; then
    exit 77
  fi
  exit 0
fi
# Seventy-seven failed cases must not read as a skip.
[ "$rc" -eq 77 ] && rc=1
exit "$rc"
