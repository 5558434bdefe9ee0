# Runs the hang probes' own ctest (CTEST, on the folder PROBES) and reads its log:
# the hung test function is named with the stack it hung in, ended by Qt Test's
# limit before ctest's; and what the probe printed before it hung where Qt Test could
# not end it reaches the log although ctest ended it.
execute_process(COMMAND ${CTEST} --test-dir ${PROBES} --output-on-failure --parallel 2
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
