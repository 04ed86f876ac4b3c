# cmake/packaging.cmake -- installing sq_stack and packing it with CPack.
#
#   cmake --install build --prefix P        P/bin/sq_stack, its man page, README.md
#                                           and LICENSE
#   cmake --build build --target package    a .deb and a .tar.gz on Linux; a .zip of
#                                           sq_stack.exe and its texts on Windows
#   cmake --build build --target package_source
#                                           sq_stack-VERSION.tar.gz, the files git
#                                           tracks at the commit checked out
#
# The packages carry the version given to project() and the MIT licence in
# LICENSE. The .deb is laid out as Debian lays out its own packages: the
# licence as a machine-readable copyright file, a changelog, every text under
# usr/share/doc/sq-stack and compressed. Every build of one commit packs the
# same bytes, wherever it is built and whatever the umask, time zone or clock.
# .ci/check-packages checks what comes out, lintian included;
# .ci/check-reproducible builds everything twice and compares.

# Only the program's own build is installed and packed, not a build that takes
# the program in as a part of its own (the fuzzing build, fuzz/CMakeLists.txt).
if(NOT CMAKE_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
  return()
endif()
if(NOT PROJECT_VERSION)
  message(FATAL_ERROR "project() in CMakeLists.txt must give the version the packages carry")
endif()

# The program uses nothing of the C++ library; linked as needed, as Debian's
# GCC links by default and Clang does not, it names the C library alone, the
# .deb's only dependency. The sanitizer builds keep their own runtime's way of
# linking, and a caller's own --as-needed or --no-as-needed stands. (The
# Windows build links its runtime in: the .exe stands alone.)
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT SQ_STACK_SANITIZE)
  sq_stack_caller_sets(caller_as_needed LINK "--(no-)?as-needed")
  if(NOT caller_as_needed)
    target_link_options(sq_stack PRIVATE LINKER:--as-needed)
  endif()
endif()

# Who publishes the packages: the .deb's Maintainer. Whoever builds the
# packages for others to install sets their own name and address.
set(SQ_STACK_MAINTAINER
  "Seed 19c377d6 maintainers <maintainers@users.noreply.c-seed-19c377d6.example>"
  CACHE STRING "Who publishes the packages, as 'Name <address>' (the .deb's Maintainer)")
if(NOT SQ_STACK_MAINTAINER MATCHES "^[^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "SQ_STACK_MAINTAINER must read 'Name <address>', not '${SQ_STACK_MAINTAINER}'")
endif()

# A Debian package name has no underscore; the program keeps its own name.
set(SQ_STACK_DEB_NAME sq-stack)

# ---------------------------------------------------------------- the release

# doc/changelog is the changelog of a native Debian package: its latest entry
# is for the version given to project(), and its date is the packages' date.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog)
file(READ ${PROJECT_SOURCE_DIR}/doc/changelog SQ_STACK_CHANGELOG)
if(NOT SQ_STACK_CHANGELOG MATCHES "^([a-z0-9.+-]+) \\(([^)]+)\\)")
  message(FATAL_ERROR "doc/changelog does not begin with an entry 'PACKAGE (VERSION) ...'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL SQ_STACK_DEB_NAME OR NOT CMAKE_MATCH_2 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The latest entry in doc/changelog is for ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}; "
                      "add one for ${SQ_STACK_DEB_NAME} ${PROJECT_VERSION}, the version in project()")
endif()

# The time every file in the packages carries: SOURCE_DATE_EPOCH when the
# environment gives it, as every reproducible build reads it, else the date
# of the changelog's latest entry, as Debian's own tools take it; that date
# is read either way, so that a trailer without one stops the configure. A
# SOURCE_DATE_EPOCH given when the packages are made wins over this one
# (cmake/packaging-cpack.cmake).
include(${PROJECT_SOURCE_DIR}/cmake/release-date.cmake)
sq_stack_changelog_timestamp("${SQ_STACK_CHANGELOG}" SQ_STACK_SOURCE_DATE_EPOCH)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(SQ_STACK_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT SQ_STACK_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a number of seconds, not '${SQ_STACK_SOURCE_DATE_EPOCH}'")
  endif()
endif()

# ---------------------------------------------------------------- install

include(GNUInstallDirs)

# Three components: "program", the program itself; "docs", its texts as the
# install prefix, the .tar.gz and the .zip hold them; and "deb", the .deb's
# texts in Debian's layout instead. A plain install (cmake --install) installs
# the first two; the .deb is packed from the first and the last
# (cmake/packaging-cpack.cmake).
if(WIN32)
  # Unpacked anywhere and started from there: the .exe and the texts for
  # Windows users side by side, the licence with CR LF line ends and a name
  # that opens in Notepad.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS sq_stack RUNTIME DESTINATION . COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/README-windows.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
          DESTINATION . COMPONENT docs)
else()
  install(TARGETS sq_stack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  # When the install strips the program (as packing does), the .comment
  # section, which only names the compiler, goes too, as Debian's dh_strip
  # takes it out of every packaged program.
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "No objcopy found to take the .comment section out of the packaged program")
  endif()
  set(SQ_STACK_INSTALLED_PROGRAM
    "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:sq_stack>")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                              \"${SQ_STACK_INSTALLED_PROGRAM}\" COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT program)

  install(FILES ${PROJECT_SOURCE_DIR}/doc/sq_stack.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT docs)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT docs)

  # The .deb's texts, made in build/deb:
  #   copyright      the licence in Debian's machine-readable copyright
  #                  format, made from LICENSE
  #   changelog.gz   doc/changelog, its latest entry signed by whoever
  #                  publishes the package (SQ_STACK_MAINTAINER)
  #   README.md.gz   compressed, as Debian's policy has every manual page and
  #   sq_stack.1.gz  every larger text of the documentation
  # Each compressed with gzip -9n, which stores no file name and no time, so
  # that the same sources give the same package.
  set(SQ_STACK_DEB_DIR ${PROJECT_BINARY_DIR}/deb)
  # LICENSE is read here; an edit to it configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

  # The latest entry's trailer, " -- Name <address>  DATE", names the
  # Maintainer instead; written only when it changes, so that the package's
  # texts are not made again at every configure.
  string(REGEX MATCH "\n -- [^\n]*>  " SQ_STACK_TRAILER "${SQ_STACK_CHANGELOG}")
  string(FIND "${SQ_STACK_CHANGELOG}" "${SQ_STACK_TRAILER}" SQ_STACK_TRAILER_AT)
  string(LENGTH "${SQ_STACK_TRAILER}" SQ_STACK_TRAILER_LENGTH)
  math(EXPR SQ_STACK_TRAILER_END "${SQ_STACK_TRAILER_AT} + ${SQ_STACK_TRAILER_LENGTH}")
  string(SUBSTRING "${SQ_STACK_CHANGELOG}" 0 ${SQ_STACK_TRAILER_AT} SQ_STACK_CHANGELOG_HEAD)
  string(SUBSTRING "${SQ_STACK_CHANGELOG}" ${SQ_STACK_TRAILER_END} -1 SQ_STACK_CHANGELOG_TAIL)
  set(SQ_STACK_DEB_CHANGELOG
      "${SQ_STACK_CHANGELOG_HEAD}\n -- ${SQ_STACK_MAINTAINER}  ${SQ_STACK_CHANGELOG_TAIL}")
  set(SQ_STACK_WRITTEN_CHANGELOG)
  if(EXISTS ${PROJECT_BINARY_DIR}/changelog)
    file(READ ${PROJECT_BINARY_DIR}/changelog SQ_STACK_WRITTEN_CHANGELOG)
  endif()
  if(NOT SQ_STACK_WRITTEN_CHANGELOG STREQUAL SQ_STACK_DEB_CHANGELOG)
    file(WRITE ${PROJECT_BINARY_DIR}/changelog "${SQ_STACK_DEB_CHANGELOG}")
  endif()

  # LICENSE is the MIT licence: a title, the copyright line, then the
  # permission notice and the disclaimer. Those two become the text of the
  # copyright file's License field, under Debian's name for this licence,
  # Expat: each line indented by one space, an empty line written " .".
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE SQ_STACK_LICENSE)
  if(NOT SQ_STACK_LICENSE MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE has no line 'Copyright (c) YEAR HOLDER' followed by the licence's text")
  endif()
  set(SQ_STACK_COPYRIGHT ${CMAKE_MATCH_1})
  string(REPLACE "\n" "\n " SQ_STACK_LICENSE_TEXT " ${CMAKE_MATCH_2}")
  string(REPLACE "\n \n" "\n .\n" SQ_STACK_LICENSE_TEXT "${SQ_STACK_LICENSE_TEXT}")
  file(CONFIGURE OUTPUT ${SQ_STACK_DEB_DIR}/copyright @ONLY CONTENT
[[Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: @PROJECT_NAME@

Files: *
Copyright: @SQ_STACK_COPYRIGHT@
License: Expat
@SQ_STACK_LICENSE_TEXT@
]])

  find_program(SQ_STACK_GZIP gzip REQUIRED)
  set(SQ_STACK_DEB_COMPRESSED)
  foreach(source ${PROJECT_BINARY_DIR}/changelog ${PROJECT_SOURCE_DIR}/README.md
                 ${PROJECT_SOURCE_DIR}/doc/sq_stack.1)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${SQ_STACK_DEB_DIR}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${SQ_STACK_DEB_DIR}/${name}
      COMMAND ${SQ_STACK_GZIP} -9nf ${SQ_STACK_DEB_DIR}/${name}
      DEPENDS ${source}
      COMMENT "Compressing ${name} for the .deb" VERBATIM)
    list(APPEND SQ_STACK_DEB_COMPRESSED ${SQ_STACK_DEB_DIR}/${name}.gz)
  endforeach()
  add_custom_target(sq_stack_deb_texts ALL DEPENDS ${SQ_STACK_DEB_COMPRESSED})

  install(FILES ${SQ_STACK_DEB_DIR}/sq_stack.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT deb EXCLUDE_FROM_ALL)
  install(FILES ${SQ_STACK_DEB_DIR}/copyright ${SQ_STACK_DEB_DIR}/changelog.gz
                ${SQ_STACK_DEB_DIR}/README.md.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${SQ_STACK_DEB_NAME}
          COMPONENT deb EXCLUDE_FROM_ALL)
  # What lintian reports of the package and is right as it is, each with the
  # reason why.
  install(FILES ${PROJECT_SOURCE_DIR}/doc/sq-stack.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${SQ_STACK_DEB_NAME} COMPONENT deb EXCLUDE_FROM_ALL)
endif()

# ---------------------------------------------------------------- CPack

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sequential stack demonstrated at the console")
# Paragraphs apart by an empty line, which the .deb's Description writes " .".
set(CPACK_PACKAGE_DESCRIPTION [[
sq_stack is a small interactive console program that shows a sequential
stack at work: a last-in, first-out store of up to 100 32-bit integers in
a fixed array. A numbered menu pushes a number, pops the top one, shows
the top one or lists the whole stack.

Its texts are Simplified Chinese in GBK; on a UTF-8 terminal, read them
through luit.]])
set(CPACK_PACKAGE_CONTACT ${SQ_STACK_MAINTAINER})
set(CPACK_STRIP_FILES ON)
# Read by cpack for each kind of package it makes; it chooses the components
# and gives every file the packages' date.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packaging-cpack.cmake)
set(CPACK_SQ_STACK_SOURCE_DATE_EPOCH ${SQ_STACK_SOURCE_DATE_EPOCH})
# Each package packed again once cpack has made it, so that its bytes
# depend on its files alone (see there).
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/packaging-repack.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_PACKAGE_NAME ${SQ_STACK_DEB_NAME})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # Depends: what dpkg-shlibdeps finds the program needs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # luit, to read the texts on a UTF-8 terminal.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "luit")
  # The .deb: the program, and its texts in Debian's layout rather than the
  # install prefix's.
  set(CPACK_SQ_STACK_DEB_PROJECTS
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} program /
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} deb /)
endif()

# "package_source": sq_stack-VERSION.tar.gz of the files git tracks at the
# commit checked out, and nothing else of the source folder; cpack takes them
# from git (cmake/packaging-source.cmake), so that it needs git only then.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_INSTALLED_DIRECTORIES "")
set(CPACK_SQ_STACK_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_SQ_STACK_SOURCE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/packaging-source.cmake)

include(CPack)
