#!/bin/sh
# Runs one Qt Test executable for CTest and tells CTest how it went by the exit code.
# A run in which cases were skipped and none failed exits 77, which CTest reports as
# skipped. Qt Test's own exit code is the number of failed cases; CTest's skip
# pattern would report a run with both a skipped and a failed case as skipped, so
# the decision is made here instead, and a failure always stays a failure.
# The output goes to the log as it comes, while its skipped cases are counted: a
# program that CTest ends at its time limit has left in the log what it printed
# until then (a hung test function, ended by Qt Test's own limit before that, names
# itself and its stack). Nothing is kept in a file: the output passes through tee to
# the standard output (kept as fd 4) and to the count (fd 5), and the program's exit
# code and the count come back on fd 3.
exec 4>&1
told=$(
  {
    {
      {
        "$@" 2>&1 3>&- 4>&- 5>&-
        echo "exit $?" >&3
      } | tee /dev/fd/5 >&4 3>&-
    } 5>&1 | grep -c '^SKIP   :'
  } 3>&1
)
rc=$(echo "$told" | sed -n 's/^exit //p')
skipped=$(echo "$told" | grep -v '^exit ')
if [ "$rc" -eq 0 ]; then
  if [ "$skipped" -gt 0 ]; then
    exit 77
  fi
  exit 0
fi
# Seventy-seven failed cases must not read as a skip.
[ "$rc" -eq 77 ] && rc=1
exit "$rc"
