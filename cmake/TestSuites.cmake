# krn_add_test_suites(<target> [TIMEOUT <seconds>] [CASE_SUITES <suite>...]
#                     [LAUNCHER <program>] [ENVIRONMENT <VAR=value to append>])
#
# Registers a GoogleTest binary with CTest as one test per test suite, each running all of the
# suite's cases in one process (--gtest_filter=<Suite>.*), in place of one process per case: a
# process costs more than most cases do (every test process makes a prefix of its own and starts
# sanitized). The CTest names are the filters, "<Suite>.*", so `ctest -R <Suite>` still picks a
# suite; one case runs by itself with the binary's own --gtest_filter. The suites named in
# CASE_SUITES run a case to a process, each test named "<Suite>.<Case>". LAUNCHER is a program the
# binary runs under; ENVIRONMENT is appended to a variable of the test's environment.
#
# As gtest_discover_tests does, the binary lists its cases after each build (ListTestSuites.cmake)
# and CTest reads the list when it starts.
set(KRN_LIST_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/ListTestSuites.cmake")

function(krn_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT;LAUNCHER;ENVIRONMENT" "CASE_SUITES")
  # A bound for a hang: a suite of heavy cases takes minutes on a small, loaded machine.
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 1200)
  endif()
  string(REPLACE ";" "," case_suites "${arg_CASE_SUITES}")
  set(list_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>" -D "TEST_TARGET=${target}"
            -D "TEST_TIMEOUT=${arg_TIMEOUT}" -D "CASE_SUITES=${case_suites}" -D "CTEST_FILE=${list_file}"
            -D "TEST_LAUNCHER=${arg_LAUNCHER}" -D "TEST_ENVIRONMENT=${arg_ENVIRONMENT}"
            -P "${KRN_LIST_TEST_SUITES_SCRIPT}"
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

# The suites whose cases need a process each, as <binary>:<Suite>: a case leaves state in the
# process or its prefix (an environment variable, an installed program, a seeded device list, a
# written device value) that the suite's next case would see. Every other suite passes with its
# cases in one process, in shuffled order (--gtest_shuffle), in the sanitized build.
set(KRN_SUITES_CASE_BY_CASE
  lld_core_tests:PowerOffOpenTest
  scanlld_module_tests:ScanLLDModuleTest
  support_utilities_tests:Folders
  support_utilities_tests:RunProcess)

# krn_register_tests(<target>): the binary's cases as CTest tests, a suite to a process but for the
# suites listed above.
function(krn_register_tests target)
  set(case_suites "")
  foreach(entry IN LISTS KRN_SUITES_CASE_BY_CASE)
    if(entry MATCHES "^${target}:(.+)$")
      list(APPEND case_suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  krn_add_test_suites(${target} CASE_SUITES ${case_suites})
endfunction()

# krn_usbbus_tests(<target>): the binary's suites as CTest tests, each run under umockdev-wrapper.
# The wrapper's preload comes before the sanitizer's runtime, which the sanitizer accepts once told.
function(krn_usbbus_tests target)
  find_program(KRN_UMOCKDEV_WRAPPER umockdev-wrapper REQUIRED)
  krn_add_test_suites(${target} TIMEOUT 600 LAUNCHER "${KRN_UMOCKDEV_WRAPPER}"
                      ENVIRONMENT "ASAN_OPTIONS=:verify_asan_link_order=0")
endfunction()
