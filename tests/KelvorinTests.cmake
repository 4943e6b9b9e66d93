# How test programs register with CTest. Every GoogleTest program goes through
# kelvorin_discover_tests, so CTest names are the GoogleTest names
# (Suite.Test, and Prefix/Suite.Test/CaseName for a table of cases) and never
# the printed parameter values.
include(GoogleTest)

set(KELVORIN_TEST_DISCOVERY_TIMEOUT 60)

function(kelvorin_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${KELVORIN_TEST_DISCOVERY_TIMEOUT} NO_PRETTY_VALUES ${ARGN})
endfunction()

# No test program registers around the helper.
file(GLOB_RECURSE _kelvorin_test_lists ${CMAKE_CURRENT_LIST_DIR}/CMakeLists.txt)
foreach(_list IN LISTS _kelvorin_test_lists)
  file(STRINGS ${_list} _direct REGEX "^[ \t]*gtest_(discover|add)_tests[ \t]*\\(")
  if(_direct)
    message(FATAL_ERROR "${_list}: register test programs with kelvorin_discover_tests, not: ${_direct}")
  endif()
endforeach()
