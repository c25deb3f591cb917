# Warning and sanitizer settings shared by every target of the project.

add_library(krn_options INTERFACE)
target_compile_options(krn_options INTERFACE -Wall -Wextra -Wshadow -Wconversion -Wcast-qual
  -Wimplicit-fallthrough -Woverloaded-virtual)
if(KRN_WERROR)
  target_compile_options(krn_options INTERFACE -Werror)
endif()
target_include_directories(krn_options INTERFACE ${PROJECT_SOURCE_DIR})

# KRN_SANITIZE: OFF, ON (address and undefined behaviour) or thread. The two cannot be combined.
string(TOLOWER "${KRN_SANITIZE}" krn_sanitize)
if(krn_sanitize STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(krn_sanitize MATCHES "^(on|yes|true|1|y)$")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT krn_sanitize MATCHES "^(off|no|false|0|n|)$")
  message(FATAL_ERROR "KRN_SANITIZE must be OFF, ON or thread, not '${KRN_SANITIZE}'")
endif()

# KRN_FUZZ: everything is instrumented for libFuzzer's coverage and built with AddressSanitizer
# and UndefinedBehaviorSanitizer; only the fuzz programs link libFuzzer itself (fuzz/).
if(KRN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KRN_FUZZ needs clang (CXX=clang++ CC=clang)")
  endif()
  if(NOT krn_sanitize MATCHES "^(off|no|false|0|n|)$")
    message(FATAL_ERROR "KRN_FUZZ brings its own sanitizers: leave KRN_SANITIZE OFF")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# KRN_UNITY_BUILD: each target's sources compile in batches of eight, so the heavy headers (the
# platform's umbrella, GoogleTest, Qt) are read once a batch instead of once a source. Faster from
# scratch, slower to rebuild after one edit. A target whose sources clash when compiled together
# (helpers of one name in several sources) sets its UNITY_BUILD property OFF.
option(KRN_UNITY_BUILD "Compile each target's sources in batches (faster builds from scratch)" OFF)
if(KRN_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
endif()

# Modules keep Windows-style names and export only their entry points.
function(krn_module target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# A module that the system loads by its Windows file name: <name>.dll beside its CMakeLists.txt's
# build folder, no "lib" prefix, hidden visibility, linked with the platform layer.
function(krn_dll name)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE krn_options platform)
  krn_module(${name})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".dll"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# krn_add_tests(<folder>...): the folders of a folder's tests, added only to a build with tests
# (KRN_BUILD_TESTS), so that a build of the programs alone needs neither GoogleTest nor the fixtures.
function(krn_add_tests)
  if(NOT KRN_BUILD_TESTS)
    return()
  endif()
  foreach(krn_tests_folder IN LISTS ARGN)
    add_subdirectory(${krn_tests_folder})
  endforeach()
endfunction()

function(krn_require_tests what)
  if(NOT KRN_BUILD_TESTS)
    message(FATAL_ERROR "${what} is a test: add its folder with krn_add_tests(), not add_subdirectory()")
  endif()
endfunction()

# One GoogleTest binary per folder, registered with CTest.
function(krn_test_binary name)
  krn_require_tests(${name})
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE krn_options testing GTest::gtest GTest::gmock)
  add_dependencies(${name} test_programs)
  krn_register_tests(${name})
endfunction()

include(cmake/TestSuites.cmake)
include(cmake/VersionRecord.cmake)
include(cmake/Resources.cmake)
