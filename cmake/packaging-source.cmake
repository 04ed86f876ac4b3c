# cmake/packaging-source.cmake -- run by cpack as it makes the source release
# (the package_source target; cmake/packaging-cpack.cmake): puts the files
# git tracks at the commit checked out in the source folder
# (CPACK_SQ_STACK_SOURCE_DIR), and nothing else, where cpack packs them
# (CMAKE_INSTALL_PREFIX). An unpacked release has no git: it is a source
# release already.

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

# The commit's tree, as git archive gives it, unpacked where cpack packs.
set(tree "${CMAKE_INSTALL_PREFIX}.tar")
execute_process(COMMAND "${SQ_STACK_GIT}" -C "${source_dir}" -c core.autocrlf=false archive --format=tar
                        "--output=${tree}" HEAD COMMAND_ERROR_IS_FATAL ANY)
file(ARCHIVE_EXTRACT INPUT "${tree}" DESTINATION "${CMAKE_INSTALL_PREFIX}")
file(REMOVE "${tree}")
