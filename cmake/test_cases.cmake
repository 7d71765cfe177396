# Each case of a GoogleTest program as a CTest test of its own, named PROGRAM.Suite.Case,
# so that ctest runs the cases side by side, filters them by name and names the one that
# failed. The cases are listed when ctest first runs after a build (PRE_TEST), in the
# tests' own environment (a sanitizer's options included).
#
#   nolp_test_cases(PROGRAM LABELS l1 [l2...] [FIXTURES_REQUIRED f] [TIMEOUT s]
#                   [SHARED_SUITES s1 [s2...]])
#
# A suite whose cases share a costly set-up (SetUpTestSuite: a whole export, the
# catalogue built) stays one test, PROGRAM.Suite, so that the set-up is made once. A
# case named DISABLED_ is no test here (the sweep is a test of its own, under
# NOLP_SWEEP).
# gtest_discover_tests hands a property with a list for its value (two labels) on in
# pieces, so the properties are set by a file of this folder's own, read after the
# list of cases.
#
# Every case runs with TMPDIR set to a folder of the build's own (world-writable and
# sticky like /tmp, since some cases run the kit as an ordinary user), so that what
# another program left in the machine's /tmp (the private folder of a killed kit, which
# the kit notes on its error stream) does not reach what a case reads.
include(GoogleTest)

set(NOLP_TEST_TMPDIR "${CMAKE_BINARY_DIR}/test-tmp")
file(MAKE_DIRECTORY "${NOLP_TEST_TMPDIR}")
execute_process(COMMAND chmod 1777 "${NOLP_TEST_TMPDIR}")

function(nolp_test_cases program)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FIXTURES_REQUIRED;TIMEOUT" "LABELS;SHARED_SUITES")
  set(properties "LABELS [==[${arg_LABELS}]==] SKIP_RETURN_CODE 77 ENVIRONMENT [==[TMPDIR=${NOLP_TEST_TMPDIR}]==]")
  if(arg_FIXTURES_REQUIRED)
    string(APPEND properties " FIXTURES_REQUIRED ${arg_FIXTURES_REQUIRED}")
  endif()
  if(arg_TIMEOUT)
    string(APPEND properties " TIMEOUT ${arg_TIMEOUT}")
  endif()

  # Left out of the list: the shared suites, and the cases a build runs only when
  # asked (DISABLED_, the sweep of injected faults).
  set(left_out "*.DISABLED_*")
  foreach(suite ${arg_SHARED_SUITES})
    list(APPEND left_out "${suite}.*")
  endforeach()
  list(JOIN left_out ":" left_out)
  gtest_discover_tests(${program} TEST_PREFIX "${program}." TEST_LIST ${program}_cases
                       TEST_FILTER "-${left_out}" NO_PRETTY_TYPES NO_PRETTY_VALUES
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

  set(file "${CMAKE_CURRENT_BINARY_DIR}/${program}_properties.cmake")
  file(WRITE "${file}" "if(${program}_cases)\n  set_tests_properties(\${${program}_cases} PROPERTIES ${properties})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${file}")

  foreach(suite ${arg_SHARED_SUITES})
    add_test(NAME ${program}.${suite} COMMAND ${program} --gtest_filter=${suite}.*)
    set_tests_properties(${program}.${suite} PROPERTIES LABELS "${arg_LABELS}" SKIP_RETURN_CODE 77
                         ENVIRONMENT "TMPDIR=${NOLP_TEST_TMPDIR}"
                         SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    if(arg_FIXTURES_REQUIRED)
      set_tests_properties(${program}.${suite} PROPERTIES FIXTURES_REQUIRED ${arg_FIXTURES_REQUIRED})
    endif()
    if(arg_TIMEOUT)
      set_tests_properties(${program}.${suite} PROPERTIES TIMEOUT ${arg_TIMEOUT})
    endif()
  endforeach()
endfunction()
