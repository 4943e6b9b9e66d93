# How test programs register with CTest. Every GoogleTest program goes through
# kelvorin_discover_tests, so CTest names are the GoogleTest names
# (Suite.Test, and Prefix/Suite.Test/CaseName for a table of cases) and never
# the printed parameter values.
include(GoogleTest)

set(KELVORIN_TEST_DISCOVERY_TIMEOUT 60)

function(kelvorin_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${KELVORIN_TEST_DISCOVERY_TIMEOUT} NO_PRETTY_VALUES ${ARGN})
endfunction()
