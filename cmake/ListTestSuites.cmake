# Run after a GoogleTest binary is built (TestSuites.cmake): asks it for its cases and writes
# CTEST_FILE, one add_test per test suite, or per case for the suites in CASE_SUITES.
# -D TEST_EXECUTABLE=<binary> -D TEST_TARGET=<name> -D TEST_TIMEOUT=<seconds> -D CTEST_FILE=<file>
# -D CASE_SUITES=<suite>,<suite>...
# Optional: -D TEST_LAUNCHER=<program the binary runs under>
#           -D TEST_ENVIRONMENT=<VAR=value appended to the variable, ':'-separated>

cmake_policy(SET CMP0057 NEW)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  TIMEOUT 60
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TEST_TARGET} could not list its tests (${result}):\n${listing}${errors}")
endif()

# A suite line has no indent: "Suite." or "Prefix/Suite/0.", perhaps followed by "  # TypeParam = ...".
# Its cases follow, indented. A suite whose cases are all disabled runs nothing and is left out.
set(content "# Generated from ${TEST_TARGET} --gtest_list_tests; rewritten after each build.\n")
string(REPLACE "," ";" case_suites "${CASE_SUITES}")
set(suite "")
set(suite_cases 0)
set(suite_by_case OFF)
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(launcher "")
if(TEST_LAUNCHER)
  set(launcher "\"${TEST_LAUNCHER}\" ")
endif()
set(environment "")
if(TEST_ENVIRONMENT)
  string(FIND "${TEST_ENVIRONMENT}" "=" split)
  string(SUBSTRING "${TEST_ENVIRONMENT}" 0 ${split} variable)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${TEST_ENVIRONMENT}" ${split} -1 value)
  set(modification "${variable}=string_append:${value}")
  set(environment " ENVIRONMENT_MODIFICATION [==[${modification}]==]")
endif()
macro(_krn_write_test name)
  string(APPEND content
    "add_test([==[${name}]==] ${launcher}\"${TEST_EXECUTABLE}\" [==[--gtest_filter=${name}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${TEST_TIMEOUT}${environment})\n")
endmacro()
macro(_krn_write_suite)
  if(NOT suite_by_case AND NOT suite STREQUAL "" AND NOT suite MATCHES "^DISABLED_" AND suite_cases GREATER 0)
    _krn_write_test("${suite}*")
  endif()
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*\\.)")
    set(next_suite "${CMAKE_MATCH_1}")
    _krn_write_suite()
    set(suite "${next_suite}")
    set(suite_cases 0)
    string(REGEX REPLACE "\\.$" "" suite_name "${suite}")
    if(suite_name IN_LIST case_suites)
      set(suite_by_case ON)
    else()
      set(suite_by_case OFF)
    endif()
  elseif(line MATCHES "^  ([^ ]+)" AND NOT CMAKE_MATCH_1 MATCHES "^DISABLED_")
    math(EXPR suite_cases "${suite_cases} + 1")
    if(suite_by_case AND NOT suite MATCHES "^DISABLED_")
      _krn_write_test("${suite}${CMAKE_MATCH_1}")
    endif()
  endif()
endforeach()
_krn_write_suite()
file(WRITE "${CTEST_FILE}" "${content}")
