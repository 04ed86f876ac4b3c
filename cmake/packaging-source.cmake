# cmake/packaging-source.cmake -- run by cpack for the source release (the
# package_source target; CPACK_EXTERNAL_PACKAGE_SCRIPT in
# cmake/packaging.cmake): sq_stack-VERSION.tar.gz is git archive of the commit
# checked out in the source folder, under one top folder sq_stack-VERSION/,
# every member dated by the commit. An unpacked release has no git: it is a
# source release already.

set(source_dir "${CPACK_SQ_STACK_SOURCE_DIR}")
find_program(SQ_STACK_GIT git)
if(SQ_STACK_GIT)
  execute_process(COMMAND "${SQ_STACK_GIT}" -C "${source_dir}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE status ERROR_QUIET)
endif()
if(NOT SQ_STACK_GIT OR NOT status EQUAL 0 OR NOT top STREQUAL source_dir)
  message(FATAL_ERROR "package_source packs the files git tracks at the commit checked out, "
                      "and ${source_dir} is not a git checkout (or git is not installed): "
                      "make the source release from a clone of the repository.")
endif()

# Tracked files changed since the commit are packed as they were committed.
execute_process(COMMAND "${SQ_STACK_GIT}" -C "${source_dir}" status --porcelain
                        --untracked-files=no
                OUTPUT_VARIABLE changed OUTPUT_STRIP_TRAILING_WHITESPACE)
if(changed)
  message(WARNING "The source release holds the files as the commit checked out has them, "
                  "without these changes:\n${changed}")
endif()

set(release "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.tar.gz")
execute_process(COMMAND "${SQ_STACK_GIT}" -C "${source_dir}" -c core.autocrlf=false
                        archive --format=tar.gz "--prefix=${CPACK_PACKAGE_FILE_NAME}/"
                        "--output=${release}" HEAD
                COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${release}")
