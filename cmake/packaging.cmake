# cmake/packaging.cmake -- installing sq_stack, and its archives by CPack.
#
#   cmake --install build [--prefix P]      P/bin/sq_stack, its man page, README.md
#                                           and LICENSE
#   cmake --build build --target package    sq_stack-VERSION-Linux.tar.gz on Linux;
#                                           sq_stack-VERSION-win64.zip of sq_stack.exe
#                                           and its texts on Windows
#   cmake --build build --target package_source
#                                           sq_stack-VERSION.tar.gz, git archive of
#                                           the commit checked out
#
# The Debian package is made by Debian's own tools from debian/
# (dpkg-buildpackage), which install the program through these same rules.
# Every build of one commit packs the same bytes, wherever it is built and
# whatever the umask, time zone or clock (cmake/packaging-archive.cmake).
# .ci/check-packages checks what comes out; .ci/check-reproducible builds
# everything twice and compares. The version is project()'s, its one home:
# configuring needs no debian/, whose changelog names the same version
# (.ci/check-packages checks that it does).

# Only the program's own build is installed and packed, not a build that takes
# the program in as a part of its own (the fuzzing build, fuzz/CMakeLists.txt).
if(NOT CMAKE_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
  return()
endif()

# The project's one changelog, a native Debian package's: the man page's
# date and the archives' come from its latest entry.
set(SQ_STACK_CHANGELOG ${PROJECT_SOURCE_DIR}/debian/changelog)

# ---------------------------------------------------------------- install

include(GNUInstallDirs)
# The folders the install makes carry these modes whatever the umask, as its
# files do already.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  # Unpacked anywhere and started from there: the .exe and the texts for
  # Windows users side by side, the licence with CR LF line ends and a name
  # that opens in Notepad.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS sq_stack RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/README-windows.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
          DESTINATION .)
else()
  install(TARGETS sq_stack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The man page carries the release's date, the day of the latest entry of
  # debian/changelog, which is kept there alone: configuring writes it into
  # the .TH line of the build's copy of doc/sq_stack.1, and a new entry
  # configures again. A tree without debian/ takes SOURCE_DATE_EPOCH's day,
  # as its archives do; with neither, the page has no date.
  include(${PROJECT_SOURCE_DIR}/cmake/release-date.cmake)
  set(SQ_STACK_RELEASE_DAY "")
  if(EXISTS ${SQ_STACK_CHANGELOG})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SQ_STACK_CHANGELOG})
    file(READ ${SQ_STACK_CHANGELOG} sq_stack_changelog_text)
    sq_stack_changelog_timestamp("${sq_stack_changelog_text}" sq_stack_release_seconds)
    sq_stack_release_day(${sq_stack_release_seconds} SQ_STACK_RELEASE_DAY)
  elseif(DEFINED ENV{SOURCE_DATE_EPOCH})
    sq_stack_release_day($ENV{SOURCE_DATE_EPOCH} SQ_STACK_RELEASE_DAY)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/doc/sq_stack.1 ${PROJECT_BINARY_DIR}/sq_stack.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/sq_stack.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # The README for whoever installed the program (how to start and read it,
  # the man page), not the repository's, which builds it.
  install(FILES ${PROJECT_SOURCE_DIR}/doc/README-installed.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
          RENAME README.md)
  # A distribution that carries the licence in a form of its own (Debian's
  # copyright file, debian/copyright) installs no second copy.
  option(SQ_STACK_INSTALL_LICENSE "Install LICENSE beside README.md" ON)
  if(SQ_STACK_INSTALL_LICENSE)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

# ---------------------------------------------------------------- CPack

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
# Each archive made the same whoever makes it, where and when (see there).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packaging-archive.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/packaging-archive.cmake)
# The archives' date: that of the latest entry of the project's one
# changelog, a native Debian package's, when there is no SOURCE_DATE_EPOCH;
# the packaging reads it itself and needs no Debian tool for it.
set(CPACK_SQ_STACK_CHANGELOG ${SQ_STACK_CHANGELOG})
set(CPACK_SQ_STACK_SOURCE_DIR ${PROJECT_SOURCE_DIR})

# "package_source": git archive of the commit checked out, which cpack only
# calls (cmake/packaging-source.cmake), so that it needs git only then.
set(CPACK_SOURCE_GENERATOR External)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_INSTALLED_DIRECTORIES "")
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/packaging-source.cmake)

include(CPack)
