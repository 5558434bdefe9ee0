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
# A program still running CORVANE_TEST_STACK_AT seconds after its start, shortly
# before CTest's limit, hung where Qt Test's limit for one function does not look
# (before its first function, or in initTestCase): it is sent SIGABRT, on which Qt
# Test prints the stack of each thread before the program ends, failed. A program
# already being traced (Qt Test's gdb printing its stack) is left to it.

# Sleeps until the moment, then asks the program (pid $1) for its stack; ended early
# (TERM) once the program has ended.
ask_for_stack() {
  sleeper=
  trap '[ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null; exit 0' TERM
  sleep "$CORVANE_TEST_STACK_AT" </dev/null >/dev/null 2>&1 &
  sleeper=$!
  wait "$sleeper" || exit 0
  kill -0 "$1" 2>/dev/null || exit 0
  grep -qs '^TracerPid:[[:space:]]*[1-9]' "/proc/$1/status" && exit 0
  echo "run_qtest.sh: still running after ${CORVANE_TEST_STACK_AT} s, close to the test's time limit: sending it SIGABRT for its stack"
  kill -ABRT "$1"
}

# The program's standard input, which a job started with & would lose.
exec 4>&1 6<&0
told=$(
  {
    {
      {
        "$@" 2>&1 <&6 3>&- 4>&- 5>&- 6<&- &
        program=$!
        asker=
        if [ -n "${CORVANE_TEST_STACK_AT:-}" ]; then
          ask_for_stack "$program" 3>&- 4>&- 5>&- 6<&- &
          asker=$!
        fi
        wait "$program"
        echo "exit $?" >&3
        [ -z "$asker" ] || kill "$asker" 2>/dev/null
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
