# cmake/packaging.cmake -- installing sq_stack and packing it with CPack.
#
#   cmake --install build --prefix P        P/bin/sq_stack, its man page and README.md
#   cmake --build build --target package    a .deb and a .tar.gz on Linux; a .zip of
#                                           sq_stack.exe and its text on Windows
#
# The packages carry the version given to project(). .ci/check-packages checks
# what comes out.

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
   AND NOT "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize=")
  target_link_options(sq_stack PRIVATE -static-libstdc++ -static-libgcc)
endif()

# ---------------------------------------------------------------- install

include(GNUInstallDirs)
if(WIN32)
  # Unpacked anywhere and started from there: the .exe and the text for
  # Windows users side by side.
  install(TARGETS sq_stack RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/doc/README-windows.txt DESTINATION .)
else()
  install(TARGETS sq_stack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/doc/sq_stack.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
set(CPACK_PACKAGE_CONTACT "Seed 19c377d6 maintainers <maintainers@users.noreply.c-seed-19c377d6.example>")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR DEB TGZ)
  # A Debian package name has no underscore; the program keeps its own name.
  set(CPACK_DEBIAN_PACKAGE_NAME sq-stack)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION education)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The C library alone (see the static link above); 2.34 for the start-up
  # code every program linked against glibc 2.34 or later calls.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34)")
  # luit, to read the texts on a UTF-8 terminal.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "luit")
endif()

# "package_source": the sources without the build folders and git's files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git$" "/\\.git/" "/build[^/]*/" "/__pycache__/")

include(CPack)
