# The Python tests: every test file runs under pytest, one ctest test each,
# found in its folder, not listed.
#
# sq_stack_python_test_file(NAME [TIMEOUT SECONDS] [ENVIRONMENT VARIABLE=VALUE...])
#   settings of the calling folder's test file NAME_test.py for the
#   sq_stack_add_python_tests that follows: a time limit of its own, and
#   variables that it adds or sets otherwise.
#
# sq_stack_add_python_tests([ENVIRONMENT VARIABLE=VALUE...])
#   a test for each file *_test.py of the calling CMakeLists.txt's folder,
#   named after the folder and the file: pipes.sessions for
#   pipes/sessions_test.py, with the variables given set for every file of
#   the folder. A file added there runs with no other edit: the build looks
#   for new files each time (CONFIGURE_DEPENDS). SQ_STACK_ADDED_TESTS lists
#   the tests' names afterwards.
#
# sq_stack_add_python_test(NAME FILE [TIMEOUT SECONDS] [ENVIRONMENT VARIABLE=VALUE...])
#   a test that runs the pytest test file FILE with the given environment
#   variables set, which tell the tests what to test. ctest ends it after
#   TIMEOUT seconds (default SQ_STACK_PYTHON_TEST_TIMEOUT), which the file
#   learns in SQ_STACK_TIME_LIMIT: its waits give up well inside that time,
#   each saying what did not happen, and past its deadline no further test
#   starts (sq_stack_testing/program.py, the test file's time). A file whose
#   tests skipped for a missing tool exits with 77, which ctest reports as
#   skipped.
#
# What a folder sets before these, for every test it adds (and those of
# folders it adds): SQ_STACK_TIMEOUT_FACTOR, how many times as long as the
# time limits say its tests may take (under Wine, 2); and
# SQ_STACK_PYTHON_TEST_ENVIRONMENT and SQ_STACK_PYTHON_TEST_PROPERTIES, the
# variables and the test properties each gets.

# The interpreter must import pytest and pexpect. The Python first on PATH
# may be one of the user's own without them (pyenv), so Debian's own is
# tried first, then the one find_package finds. SQ_STACK_TEST_PYTHON names
# another; -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON, without it, turns the
# Python tests off on purpose. SQ_STACK_PYTHON is the one found; it is empty
# when none is, and then the Python tests are off.
set(SQ_STACK_TEST_PYTHON "" CACHE FILEPATH "Python for the tests (must import pytest, pexpect)")
set(SQ_STACK_PYTHON_MODULES "import pytest, pexpect")
if(SQ_STACK_TEST_PYTHON)
  set(sq_stack_candidates ${SQ_STACK_TEST_PYTHON})
elseif(CMAKE_DISABLE_FIND_PACKAGE_Python3)
  set(sq_stack_candidates)
else()
  set(sq_stack_candidates /usr/bin/python3)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_Interpreter_FOUND)
    list(APPEND sq_stack_candidates ${Python3_EXECUTABLE})
  endif()
endif()
unset(SQ_STACK_PYTHON)
foreach(candidate IN LISTS sq_stack_candidates)
  if(EXISTS ${candidate})
    execute_process(COMMAND ${candidate} -B -c "${SQ_STACK_PYTHON_MODULES}"
                    RESULT_VARIABLE sq_stack_python_result OUTPUT_QUIET ERROR_QUIET)
    if(sq_stack_python_result EQUAL 0)
      set(SQ_STACK_PYTHON ${candidate})
      break()
    endif()
  endif()
endforeach()
if(SQ_STACK_PYTHON)
  message(STATUS "Python for the tests: ${SQ_STACK_PYTHON}")
  # pytest with the tests' settings on that Python, to run a test file by hand.
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pytest CONTENT
    "#!/bin/sh\nexec '${SQ_STACK_PYTHON}' -B -m pytest -c '${PROJECT_SOURCE_DIR}/tests/pytest.ini' \"$@\"\n"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                     WORLD_READ WORLD_EXECUTE)
elseif(NOT sq_stack_candidates)
  message(STATUS "The Python tests are off: CMAKE_DISABLE_FIND_PACKAGE_Python3 is on")
else()
  list(JOIN sq_stack_candidates ", " sq_stack_tried)
  sq_stack_tests_off("The Python tests" "a Python 3 with pytest and pexpect"
    "none of ${sq_stack_tried} imports both; on Debian: apt-get install python3-pytest python3-pexpect, or name another Python with -DSQ_STACK_TEST_PYTHON=...")
endif()

# A quick test file takes a few seconds; one that takes longer says so.
set(SQ_STACK_PYTHON_TEST_TIMEOUT 60)

set(SQ_STACK_TIMEOUT_FACTOR 1)

function(sq_stack_add_python_test name file)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "TIMEOUT" "ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sq_stack_add_python_test(${name}): unknown ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${SQ_STACK_PYTHON_TEST_TIMEOUT})
  endif()
  math(EXPR timeout "${arg_TIMEOUT} * ${SQ_STACK_TIMEOUT_FACTOR}")
  set(env PYTHONDONTWRITEBYTECODE=1 SQ_STACK_TIME_LIMIT=${timeout}
      ${SQ_STACK_PYTHON_TEST_ENVIRONMENT} ${arg_ENVIRONMENT})
  # -B and PYTHONDONTWRITEBYTECODE: no __pycache__ in the source tree;
  # pytest.ini: no .pytest_cache either, and the support package's path.
  add_test(NAME ${name}
           COMMAND ${SQ_STACK_PYTHON} -B -m pytest -c ${PROJECT_SOURCE_DIR}/tests/pytest.ini
                   ${file})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${timeout}
    ENVIRONMENT "${env}" ${SQ_STACK_PYTHON_TEST_PROPERTIES})
endfunction()

function(sq_stack_python_test_file file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sq_stack_python_test_file(${file}): unknown ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(SQ_STACK_PYTHON_TEST_FILES ${SQ_STACK_PYTHON_TEST_FILES} ${file} PARENT_SCOPE)
  set(SQ_STACK_PYTHON_TEST_TIMEOUT_${file} ${arg_TIMEOUT} PARENT_SCOPE)
  set(SQ_STACK_PYTHON_TEST_ENVIRONMENT_${file} ${arg_ENVIRONMENT} PARENT_SCOPE)
endfunction()

function(sq_stack_add_python_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "ENVIRONMENT")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "sq_stack_add_python_tests: unknown ${arg_UNPARSED_ARGUMENTS}")
  endif()
  set(folder ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(prefix ${folder} NAME)
  foreach(file IN LISTS SQ_STACK_PYTHON_TEST_FILES)
    if(NOT EXISTS ${folder}/${file}_test.py)
      message(FATAL_ERROR "settings for ${file}_test.py, which is not in ${folder}")
    endif()
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${folder}/*_test.py)
  set(added)
  foreach(path IN LISTS found)
    get_filename_component(file ${path} NAME)
    string(REGEX REPLACE "_test\\.py$" "" file ${file})
    # The folder's variables, less those that the file's own set otherwise.
    set(env ${arg_ENVIRONMENT})
    foreach(setting IN LISTS SQ_STACK_PYTHON_TEST_ENVIRONMENT_${file})
      string(REGEX REPLACE "=.*" "" variable "${setting}")
      list(FILTER env EXCLUDE REGEX "^${variable}=")
    endforeach()
    sq_stack_add_python_test(${prefix}.${file} ${path}
      TIMEOUT ${SQ_STACK_PYTHON_TEST_TIMEOUT_${file}}
      ENVIRONMENT ${env} ${SQ_STACK_PYTHON_TEST_ENVIRONMENT_${file}})
    list(APPEND added ${prefix}.${file})
  endforeach()
  set(SQ_STACK_ADDED_TESTS ${added} PARENT_SCOPE)
  # The files' settings are spent: a folder added after this one starts
  # without them.
  foreach(file IN LISTS SQ_STACK_PYTHON_TEST_FILES)
    unset(SQ_STACK_PYTHON_TEST_TIMEOUT_${file} PARENT_SCOPE)
    unset(SQ_STACK_PYTHON_TEST_ENVIRONMENT_${file} PARENT_SCOPE)
  endforeach()
  unset(SQ_STACK_PYTHON_TEST_FILES PARENT_SCOPE)
endfunction()
