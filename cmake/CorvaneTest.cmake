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
# five times its COST, and never less than 300 s; three times that again in a
# sanitized build, whose programs run about three times slower. In a full run beside
# 24 busy processes on 8 cores (a load of 23 to 45) programs took three times their
# COST and more. Qt Test's own limit
# for one test function (5 minutes unless QTEST_FUNCTION_TIMEOUT says otherwise)
# follows the program's (corvane_function_limit), a program still running shortly
# before its limit is asked for its stack (corvane_stack_request), and the stack
# printed has time of its own (corvane_stack_time).
set(CORVANE_TEST_SLOWDOWN 1)
if(CORVANE_SANITIZE)
  set(CORVANE_TEST_SLOWDOWN 3)
endif()
# corvane_limit_margin(<limit> <variable>): the seconds before a program's time limit
# of <limit> seconds at which Qt Test's limit for one test function ends: a minute
# (three in a sanitized build), or half the limit where that is shorter.
function(corvane_limit_margin limit variable)
  math(EXPR margin "60 * ${CORVANE_TEST_SLOWDOWN}")
  math(EXPR most "${limit} / 2")
  if(margin GREATER most)
    set(margin ${most})
  endif()
  set(${variable} ${margin} PARENT_SCOPE)
endfunction()
# corvane_function_limit(<limit> <variable>): Qt Test's limit for one test function,
# in milliseconds, in a program whose time limit is <limit> seconds
# (corvane_limit_margin before it): a hung function is then ended by Qt Test, which
# names it and prints the stack of each thread (through gdb) before it aborts, where
# ctest's end would show only "***Timeout".
function(corvane_function_limit limit variable)
  corvane_limit_margin(${limit} margin)
  math(EXPR milliseconds "(${limit} - ${margin}) * 1000")
  set(${variable} ${milliseconds} PARENT_SCOPE)
endfunction()
# corvane_stack_request(<limit> <variable>): the seconds after its start at which
# run_qtest.sh asks a program still running for its stack (SIGABRT, on which Qt Test
# prints it), in a program whose time limit is <limit> seconds: half-way from Qt
# Test's limit for one function to the program's. A program hung where Qt Test's
# limit does not look (before the first function, in initTestCase) then says where,
# while a hung function has been ended by Qt Test before.
function(corvane_stack_request limit variable)
  corvane_limit_margin(${limit} margin)
  math(EXPR seconds "${limit} - ${margin} / 2")
  set(${variable} ${seconds} PARENT_SCOPE)
endfunction()
# corvane_stack_time(<limit> <variable>): the seconds a program whose time limit is
# <limit> has to print its stack once Qt Test begins to (a hung function at Qt Test's
# limit, or a crash): from that line on, ctest's limit for the program starts afresh
# at this many seconds (TIMEOUT_AFTER_MATCH), whatever was left of it. gdb took 2 s
# for a small program and 4 s for a large one on an idle machine, but 18 s to 42 s for
# the small one on 8 cores at a load of 30 to 40, and its time grows with the load:
# as long again as the program's own limit, and never less than 300 s (three times
# that in a sanitized build). A line printed earlier (a child's crash) never shortens
# the program's limit.
set(CORVANE_STACK_BEGINS "=== Stack trace ===")
function(corvane_stack_time limit variable)
  math(EXPR least "300 * ${CORVANE_TEST_SLOWDOWN}")
  if(limit LESS least)
    set(limit ${least})
  endif()
  set(${variable} ${limit} PARENT_SCOPE)
endfunction()
function(corvane_test_limits test)
  set(cost 0)
  if(ARGC GREATER 1)
    set(cost ${ARGV1})
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
  math(EXPR limit "5 * ${cost}")
  if(limit LESS 300)
    set(limit 300)
  endif()
  math(EXPR limit "${limit} * ${CORVANE_TEST_SLOWDOWN}")
  corvane_stack_time(${limit} stack_time)
  set_tests_properties(${test} PROPERTIES TIMEOUT ${limit}
    TIMEOUT_AFTER_MATCH "${stack_time};${CORVANE_STACK_BEGINS}")
  corvane_function_limit(${limit} function_limit)
  corvane_stack_request(${limit} stack_request)
  # Called again for a test (a COST given after corvane_add_test), the limits replace
  # the earlier ones.
  get_test_property(${test} ENVIRONMENT environment)
  if(NOT environment)
    set(environment "")
  endif()
  list(FILTER environment EXCLUDE REGEX "^(QTEST_FUNCTION_TIMEOUT|CORVANE_TEST_STACK_AT)=")
  list(APPEND environment "QTEST_FUNCTION_TIMEOUT=${function_limit}" "CORVANE_TEST_STACK_AT=${stack_request}")
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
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
