# cmake/packaging-archive.cmake -- read by cpack before it packs an archive
# (CPACK_PROJECT_CONFIG_FILE in cmake/packaging.cmake), and run again once it
# has packed it (CPACK_POST_BUILD_SCRIPTS), so that the archive's bytes depend
# on its files alone, as the Reproducible Builds project describes:
#
#   before   every member's time is SOURCE_DATE_EPOCH: the one the
#            environment gives, else the date of the latest entry of
#            debian/changelog, the project's one changelog, as
#            cmake/release-date.cmake reads it (the same second as
#            dpkg-parsechangelog's, without dpkg-dev), else, without debian/,
#            the time of the commit checked out
#   .tar.gz  cpack lists the members in the order the file system gives them,
#            with the modes the umask left on its folders: GNU tar packs
#            cpack's staging folder again, sorted by name, owned by root,
#            folders and programs rwxr-xr-x, every other file rw-r--r--, and
#            gzip -n compresses it without a name or a time of its own
#   .zip     cpack writes its times as the time of day where it runs:
#            strip-nondeterminism sorts the members and sets their times (in
#            UTC), modes and extra fields
#
# The source release is git archive's own (cmake/packaging-source.cmake).

if(CPACK_GENERATOR STREQUAL "External")
  return()
endif()

# ---------------------------------------------------------------- before

if(NOT DEFINED CPACK_PACKAGE_FILES)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    if(EXISTS "${CPACK_SQ_STACK_CHANGELOG}")
      include(${CMAKE_CURRENT_LIST_DIR}/release-date.cmake)
      file(READ "${CPACK_SQ_STACK_CHANGELOG}" changelog)
      sq_stack_changelog_timestamp("${changelog}" date)
    else()
      find_program(SQ_STACK_GIT git)
      if(SQ_STACK_GIT)
        execute_process(COMMAND "${SQ_STACK_GIT}" -C "${CPACK_SQ_STACK_SOURCE_DIR}" log -1 --format=%ct
                        OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE status ERROR_QUIET)
      endif()
      if(NOT SQ_STACK_GIT OR NOT status EQUAL 0)
        message(FATAL_ERROR "The archives' date is SOURCE_DATE_EPOCH, else that of the latest entry "
                            "of ${CPACK_SQ_STACK_CHANGELOG}, else that of the git commit checked out; "
                            "here there is none: set SOURCE_DATE_EPOCH")
      endif()
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${date}")
  endif()
  return()
endif()

# ---------------------------------------------------------------- after

set(date "$ENV{SOURCE_DATE_EPOCH}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    find_program(SQ_STACK_TAR NAMES gtar tar REQUIRED)
    find_program(SQ_STACK_GZIP gzip REQUIRED)
    # cpack packs its staging folder under a top folder of the package's name.
    get_filename_component(staging "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
    get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
              "${SQ_STACK_TAR}" --create --file=- --format=gnu --sort=name --mtime=@${date}
              --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX --directory=${staging} ${top}
      COMMAND "${SQ_STACK_GZIP}" -9n
      OUTPUT_FILE "${package}" COMMAND_ERROR_IS_FATAL ANY)
  elseif(package MATCHES "\\.zip$")
    find_program(SQ_STACK_STRIP_NONDETERMINISM strip-nondeterminism)
    if(NOT SQ_STACK_STRIP_NONDETERMINISM)
      message(FATAL_ERROR "Packing the .zip needs strip-nondeterminism (apt-get install strip-nondeterminism)")
    endif()
    execute_process(COMMAND "${SQ_STACK_STRIP_NONDETERMINISM}" --type zip --timestamp ${date} "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
  else()
    message(FATAL_ERROR "cmake/packaging-archive.cmake does not know ${package}")
  endif()
endforeach()
