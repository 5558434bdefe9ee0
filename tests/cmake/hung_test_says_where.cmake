# Runs the hang probes' own ctest (CTEST, on the folder PROBES) and reads its log:
# the hung test function is named with the stack it hung in, ended by Qt Test's
# limit before ctest's; the probe hung in initTestCase, asked by run_qtest.sh, prints
# the stack it hung in; and what the probe printed before it hung where Qt Test could
# not end it reaches the log although ctest ended it.
execute_process(COMMAND ${CTEST} --test-dir ${PROBES} --output-on-failure --parallel 3
                OUTPUT_VARIABLE log ERROR_VARIABLE log)
foreach(said
    "Test function timed out"                     # Qt Test's limit ended it
    "HangProbe::hangsUntilEnded()"                # the function
    "in waitForAReleaseThatNeverComes ()"         # where it hung, in the stack
    "the probe hangs before its tests")           # what ctest's end would have lost
  string(FIND "${log}" "${said}" at)
  if(at LESS 0)
    message(FATAL_ERROR "The log of the hung probes lacks \"${said}\":\n${log}")
  endif()
endforeach()
# The stack that follows run_qtest.sh's request is the hung initTestCase's.
string(FIND "${log}" "sending it SIGABRT for its stack" asked)
if(asked LESS 0)
  message(FATAL_ERROR "run_qtest.sh did not ask the probe hung in initTestCase for its stack:\n${log}")
endif()
string(SUBSTRING "${log}" ${asked} -1 after)
string(FIND "${after}" "=== End of stack trace ===" end)
string(SUBSTRING "${after}" 0 ${end} stack)
foreach(said "Received signal 6" "=== Stack trace ===" "in waitForAReleaseThatNeverComes ()")
  string(FIND "${stack}" "${said}" at)
  if(end LESS 0 OR at LESS 0)
    message(FATAL_ERROR "The stack of the probe hung in initTestCase lacks \"${said}\":\n${log}")
  endif()
endforeach()
