# corvane_add_test(<name> SOURCES <files...> LIBS <targets...> [COST <seconds>])
# Builds one Qt Test executable and registers it with CTest. Tests run offscreen;
# a test that calls QSKIP is reported by CTest as skipped, never as passed, and a
# test with a failed case fails even when other cases were skipped (run_qtest.sh).
# COST is about the seconds the program takes in a full parallel run on a machine
# busy with other work as well: a parallel ctest starts the costliest programs first,
# so a long one does not start last and alone stretch the run. ctest learns the costs
# from its own runs, but a fresh clone, as in CI, has none. The program's time limit
# follows from it (corvane_test_limits).
set(CORVANE_RUN_QTEST ${CMAKE_CURRENT_LIST_DIR}/run_qtest.sh)
# What every test runs with. In a sanitized build every report already ends the
# process (CORVANE_SANITIZE); undefined behaviour is reported with its stack too, and
# the leaks the tests' stand-in for ending the program leaves in Qt are suppressed.
set(CORVANE_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen" "CORVANE_HOME=${CORVANE_PROGRAM_DIR}")
if(CORVANE_SANITIZE)
  list(APPEND CORVANE_TEST_ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1"
       "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0")
endif()
# corvane_test_limits(<test> [<cost>]): the COST, when given, and the time limit of a
# test program. A hang must end the run, while the program's work must finish on a
# machine loaded well beyond its cores, as CI's and a developer's may be: the limit is
# three times its COST, and never less than 300 s; three times that again in a
# sanitized build, whose programs run about three times slower. Qt Test's own limit
# for one test function (5 minutes unless QTEST_FUNCTION_TIMEOUT says otherwise)
# follows the program's (corvane_function_limit).
set(CORVANE_TEST_SLOWDOWN 1)
if(CORVANE_SANITIZE)
  set(CORVANE_TEST_SLOWDOWN 3)
endif()
# corvane_function_limit(<limit> <variable>): Qt Test's limit for one test function,
# in milliseconds, in a program whose time limit is <limit> seconds. It ends a little
# before the program's: a hung function is then ended by Qt Test, which names it and
# prints the stack of each thread (through gdb) before it aborts, where ctest's end
# would show only "***Timeout". A minute is left for that (three in a sanitized
# build), half the program's limit where that is shorter: gdb took 2 s for a small
# program and 4 s for a large one on an idle machine, and a small one's stack was
# not printed within 6 s on a machine loaded twice over.
function(corvane_function_limit limit variable)
  math(EXPR margin "60 * ${CORVANE_TEST_SLOWDOWN}")
  math(EXPR most "${limit} / 2")
  if(margin GREATER most)
    set(margin ${most})
  endif()
  math(EXPR milliseconds "(${limit} - ${margin}) * 1000")
  set(${variable} ${milliseconds} PARENT_SCOPE)
endfunction()
function(corvane_test_limits test)
  set(cost 0)
  if(ARGC GREATER 1)
    set(cost ${ARGV1})
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
  math(EXPR limit "3 * ${cost}")
  if(limit LESS 300)
    set(limit 300)
  endif()
  math(EXPR limit "${limit} * ${CORVANE_TEST_SLOWDOWN}")
  set_tests_properties(${test} PROPERTIES TIMEOUT ${limit})
  corvane_function_limit(${limit} function_limit)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "QTEST_FUNCTION_TIMEOUT=${function_limit}")
endfunction()

function(corvane_add_test name)
  cmake_parse_arguments(ARG "" "COST" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${name} corvane_data)
  add_test(NAME ${name} COMMAND sh ${CORVANE_RUN_QTEST} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${CORVANE_TEST_ENVIRONMENT}"
    SKIP_RETURN_CODE 77)
  corvane_test_limits(${name} ${ARG_COST})
endfunction()
