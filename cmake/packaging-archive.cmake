# cmake/packaging-archive.cmake -- read by cpack before it packs an archive
# (CPACK_PROJECT_CONFIG_FILE in cmake/packaging.cmake), and run again once it
# has packed it (CPACK_POST_BUILD_SCRIPTS), so that the archive's bytes depend
# on its files alone, as the Reproducible Builds project describes:
#
#   before   every member's time is SOURCE_DATE_EPOCH: the one the
#            environment gives, else the date of the latest entry of
#            debian/changelog, the project's one changelog, read here (as
#            dpkg-parsechangelog -STimestamp gives it, but without dpkg-dev),
#            else, without debian/, the time of the commit checked out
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

# The seconds since 1970 of the changelog date 'date' (RFC 5322, as a
# Debian changelog's trailer line has it: "Tue, 22 Dec 2026 07:00:00 +0000"),
# in 'out'; empty when 'date' is not of that form.
function(sq_stack_changelog_seconds date out)
  set(${out} "" PARENT_SCOPE)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  string(REGEX REPLACE "^[A-Z][a-z][a-z], +" "" date "${date}")  # the day of the week
  if(NOT date MATCHES "^([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([+-])([0-9][0-9])([0-9][0-9])$")
    return()
  endif()
  foreach(i RANGE 1 9)
    set(n${i} "${CMAKE_MATCH_${i}}")
  endforeach()
  list(FIND months "${n2}" month)
  if(month EQUAL -1)
    return()
  endif()
  # Leading zeros off, lest a number be read as octal.
  foreach(i 1 3 4 5 6 8 9)
    string(REGEX REPLACE "^0+([0-9])" "\\1" n${i} "${n${i}}")
  endforeach()
  set(sign "${n7}")
  # Days since 1970-01-01 of the civil date, in a calendar whose year starts
  # in March, so that the leap day is its last day (H. Hinnant's
  # days_from_civil, for years from 0 on).
  math(EXPR m "${month} + 1")
  if(m GREATER 2)
    math(EXPR shifted "${m} - 3")
    set(y ${n3})
  else()
    math(EXPR shifted "${m} + 9")
    math(EXPR y "${n3} - 1")
  endif()
  math(EXPR days "(${y} / 400) * 146097 + (${y} % 400) * 365 + (${y} % 400) / 4 - (${y} % 400) / 100 + (153 * ${shifted} + 2) / 5 + ${n1} - 1 - 719468")
  math(EXPR seconds "${days} * 86400 + ${n4} * 3600 + ${n5} * 60 + ${n6} - (${sign}1) * (${n8} * 3600 + ${n9} * 60)")
  set(${out} ${seconds} PARENT_SCOPE)
endfunction()

if(NOT DEFINED CPACK_PACKAGE_FILES)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    if(EXISTS "${CPACK_SQ_STACK_CHANGELOG}")
      # The latest entry's trailer line: " -- maintainer <address>  date".
      file(STRINGS "${CPACK_SQ_STACK_CHANGELOG}" trailer REGEX "^ -- " LIMIT_COUNT 1)
      string(REGEX REPLACE "^ -- .*>  " "" stamp "${trailer}")
      sq_stack_changelog_seconds("${stamp}" date)
      if(date STREQUAL "")
        message(FATAL_ERROR "No date in the latest entry of ${CPACK_SQ_STACK_CHANGELOG}: '${trailer}'")
      endif()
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
