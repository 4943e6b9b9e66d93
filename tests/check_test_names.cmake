# Fails when a CTest name is not stable and readable: a printed parameter
# ("GetParam"), a byte dump, a pointer value, or a table case named only by
# its position. Run as: cmake -DCTEST=<ctest> -DBUILD_DIR=<dir> -P check_test_names.cmake,
# or with -DLISTING=<file> to check a saved `ctest -N` listing.
if(DEFINED LISTING)
  file(READ ${LISTING} listing)
else()
  execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${BUILD_DIR}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "ctest -N failed in ${BUILD_DIR}")
  endif()
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" lines "${listing}")
list(LENGTH lines count)
if(count EQUAL 0)
  message(FATAL_ERROR "ctest -N listed no tests")
endif()
set(bad "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^Test +#[0-9]+: " "" name "${line}")
  if(name MATCHES "GetParam|byte object|0x[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]|/[0-9]+$| ")
    string(APPEND bad "  ${name}\n")
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "These test names are not stable and readable; name each parameter case "
                      "(tests/support/NamedCases.h):\n${bad}")
endif()
message(STATUS "${count} test names checked")
