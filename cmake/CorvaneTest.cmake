# corvane_add_test(<name> SOURCES <files...> LIBS <targets...> [COST <seconds>])
# Builds one Qt Test executable and registers it with CTest. Tests run offscreen;
# a test that calls QSKIP is reported by CTest as skipped, never as passed, and a
# test with a failed case fails even when other cases were skipped (run_qtest.sh).
# COST is about the seconds the program takes in a full parallel run: a parallel
# ctest starts the costliest programs first, so a long one does not start last and
# alone stretch the run. ctest learns the costs from its own runs, but a fresh clone,
# as in CI, has none.
set(CORVANE_RUN_QTEST ${CMAKE_CURRENT_LIST_DIR}/run_qtest.sh)
# What every test runs with. In a sanitized build every report already ends the
# process (CORVANE_SANITIZE); undefined behaviour is reported with its stack too, and
# the leaks the tests' stand-in for ending the program leaves in Qt are suppressed.
set(CORVANE_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen" "CORVANE_HOME=${CORVANE_PROGRAM_DIR}")
if(CORVANE_SANITIZE)
  list(APPEND CORVANE_TEST_ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1"
       "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
endif()
function(corvane_add_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} corvane_data)
  add_test(NAME ${name} COMMAND sh ${CORVANE_RUN_QTEST} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${CORVANE_TEST_ENVIRONMENT}"
    SKIP_RETURN_CODE 77
    TIMEOUT 300)
  if(ARG_COST)
    set_tests_properties(${name} PROPERTIES COST ${ARG_COST})
  endif()
endfunction()
