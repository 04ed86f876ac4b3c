# cmake/packaging-stage.cmake -- run by cpack once it has installed what a
# package holds into its staging folder, before it packs it
# (CPACK_PRE_BUILD_SCRIPTS in cmake/packaging.cmake): every folder and every
# program there rwxr-xr-x, every other file rw-r--r--, whatever the umask of
# whoever packs (cpack makes the folders with the umask's modes).

find_program(SQ_STACK_CHMOD chmod REQUIRED)
execute_process(COMMAND "${SQ_STACK_CHMOD}" -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}"
                COMMAND_ERROR_IS_FATAL ANY)
