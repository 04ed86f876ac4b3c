# check_main.cmake -- runs the unit tests' main on a sample test
# (main_sample.cpp) and fails unless ctest would read its run as it should:
#   cmake -DSAMPLE=PATH -DTEST=SUITE -DREQUIRE_ALL=0|1 -DREAD_AS=passed|skipped|failed -P check_main.cmake
# ctest reads a unit test as CMake's GoogleTest module has it: skipped when
# its output holds GoogleTest's "[  SKIPPED ]", whatever its exit status;
# else passed on exit status 0, and failed on any other.

execute_process(COMMAND ${CMAKE_COMMAND} -E env SQ_STACK_REQUIRE_ALL=${REQUIRE_ALL}
                        ${SAMPLE} --gtest_filter=${TEST}.*
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(output MATCHES "\\[  SKIPPED \\]")
  set(read skipped)
elseif(status EQUAL 0)
  set(read passed)
else()
  set(read failed)
endif()
if(NOT read STREQUAL READ_AS)
  message(FATAL_ERROR "${TEST} with SQ_STACK_REQUIRE_ALL=${REQUIRE_ALL}: ctest would read it as "
                      "${read}, not ${READ_AS} (exit status ${status}); its output:\n${output}")
endif()
