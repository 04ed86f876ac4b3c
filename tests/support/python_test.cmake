# sq_stack_add_python_test(NAME SCRIPT [VARIABLE=VALUE...]) -- a test that runs
# a Python test script with the support package (tests/support) on its path
# and the given environment variables set, which tell the script what to test.
# A script whose tests skipped for a missing tool exits with 77, which ctest
# reports as skipped.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(sq_stack_add_python_test name script)
  add_test(NAME ${name} COMMAND Python3::Interpreter ${script})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77
    ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support;${ARGN}")
endfunction()
