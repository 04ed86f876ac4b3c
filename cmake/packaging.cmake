# cmake/packaging.cmake -- installing sq_stack and packing it with CPack.
#
#   cmake --install build --prefix P        P/bin/sq_stack, its man page, README.md
#                                           and LICENSE
#   cmake --build build --target package    a .deb and a .tar.gz on Linux; a .zip of
#                                           sq_stack.exe and its texts on Windows
#
# The packages carry the version given to project() and the MIT licence in
# LICENSE. The .deb is laid out as Debian lays out its own packages: the
# licence as a machine-readable copyright file, a changelog, every text under
# usr/share/doc/sq-stack and compressed. .ci/check-packages checks what comes
# out, lintian included.

# Only the program's own build is installed and packed, not a build that takes
# the program in as a part of its own (the fuzzing build, fuzz/CMakeLists.txt).
if(NOT CMAKE_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
  return()
endif()
if(NOT PROJECT_VERSION)
  message(FATAL_ERROR "project() in CMakeLists.txt must give the version the packages carry")
endif()

# The program uses nothing of the C++ library, but its link would name
# libstdc++ and libgcc_s as soon as it did; linked in instead, they leave the
# C library as the Linux program's only dependency. The sanitizer builds keep
# their own runtime's way of linking. (The Windows build links statically
# already.)
if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT SQ_STACK_SANITIZE)
  target_link_options(sq_stack PRIVATE -static-libstdc++ -static-libgcc)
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

# ---------------------------------------------------------------- install

include(GNUInstallDirs)
# Folders as a package has them, whatever the umask of whoever packs.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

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
  #   changelog.gz   doc/changelog, the changelog of a native package, whose
  #                  latest entry must be for the version given to project()
  #   README.md.gz   compressed, as Debian's policy has every manual page and
  #   sq_stack.1.gz  every larger text of the documentation
  # Each compressed with gzip -9n, which stores no file name and no time, so
  # that the same sources give the same package.
  set(SQ_STACK_DEB_DIR ${PROJECT_BINARY_DIR}/deb)
  # Both are read here; an edit to either configures the build again.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/doc/changelog)

  file(READ ${PROJECT_SOURCE_DIR}/doc/changelog SQ_STACK_CHANGELOG)
  if(NOT SQ_STACK_CHANGELOG MATCHES "^([a-z0-9.+-]+) \\(([^)]+)\\)")
    message(FATAL_ERROR "doc/changelog does not begin with an entry 'PACKAGE (VERSION) ...'")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL SQ_STACK_DEB_NAME OR NOT CMAKE_MATCH_2 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "The latest entry in doc/changelog is for ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}; "
                        "add one for ${SQ_STACK_DEB_NAME} ${PROJECT_VERSION}, the version in project()")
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
  foreach(source doc/changelog README.md doc/sq_stack.1)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${SQ_STACK_DEB_DIR}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${SQ_STACK_DEB_DIR}/${name}
      COMMAND ${SQ_STACK_GZIP} -9nf ${SQ_STACK_DEB_DIR}/${name}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      COMMENT "Compressing ${source} for the .deb" VERBATIM)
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
set(CPACK_PACKAGE_DESCRIPTION [[
sq_stack is a small interactive console program that shows a sequential
stack at work: a last-in, first-out store of up to 100 32-bit integers in
a fixed array. A numbered menu pushes a number, pops the top one, shows
the top one or lists the whole stack.
Its texts are Simplified Chinese in GBK; on a UTF-8 terminal, read them
through luit.]])
set(CPACK_PACKAGE_CONTACT ${SQ_STACK_MAINTAINER})
set(CPACK_STRIP_FILES ON)
# Read by cpack for each kind of package it makes; it chooses the components.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/packaging-cpack.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
  set(CPACK_DEBIAN_PACKAGE_NAME ${SQ_STACK_DEB_NAME})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C library alone (see the static link above); 2.34 for the start-up
  # code every program linked against glibc 2.34 or later calls.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
  # luit, to read the texts on a UTF-8 terminal.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "luit")
  # The .deb: the program, and its texts in Debian's layout rather than the
  # install prefix's.
  set(CPACK_SQ_STACK_DEB_PROJECTS
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} program /
    ${PROJECT_BINARY_DIR} ${PROJECT_NAME} deb /)
endif()

# "package_source": the sources without the build folders and git's files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git$" "/\\.git/" "/build[^/]*/" "/__pycache__/")

include(CPack)
