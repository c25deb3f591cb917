# krn_add_test_suites(<target> [TIMEOUT <seconds>])
#
# Registers a GoogleTest binary with CTest as one test per test suite, each running all of the
# suite's cases in one process (--gtest_filter=<Suite>.*), in place of one process per case. Worth
# it where a process costs more than its cases do (every test process makes a prefix of its own and
# starts sanitized): only for binaries whose cases are independent within one process and prefix.
# The CTest names are the filters, "<Suite>.*", so `ctest -R <Suite>` still picks a suite; one case
# runs by itself with the binary's own --gtest_filter.
#
# As gtest_discover_tests does, the binary lists its cases after each build (ListTestSuites.cmake)
# and CTest reads the list when it starts.
set(KRN_LIST_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake")

function(krn_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "")
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 600)
  endif()
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>" -D "TEST_TARGET=${target}"
            -D "TEST_TIMEOUT=${arg_TIMEOUT}" -D "CTEST_FILE=${list_file}" -P "${KRN_LIST_TEST_SUITES_SCRIPT}"
    BYPRODUCTS "${list_file}"
    VERBATIM)
  file(WRITE "${include_file}"
    "if(EXISTS \"${list_file}\")\n"
    "  include(\"${list_file}\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# The test binaries whose cases run a suite to a process. A binary belongs here only when all of
# its cases pass with the whole binary in one process, in shuffled order (--gtest_shuffle), in the
# sanitized build: none of its cases leaves state that another would see, or each that would makes
# a prefix of its own (FreshPrefix.h). A process costs about 0.7 s of CPU in the sanitized build,
# which for these binaries is more than their cases cost.
set(KRN_SUITES_IN_ONE_PROCESS
  platform_text_tests
  platform_kernel32_sync_tests)

# krn_register_tests(<target>): the binary's cases as CTest tests, a suite to a process for the
# binaries listed above, else a case to a process.
function(krn_register_tests target)
  if(target IN_LIST KRN_SUITES_IN_ONE_PROCESS)
    krn_add_test_suites(${target})
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
  endif()
endfunction()
