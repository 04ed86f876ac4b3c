# cmake/packaging-cpack.cmake -- read by cpack before it makes each kind of
# package (CPACK_PROJECT_CONFIG_FILE in cmake/packaging.cmake), to choose
# what goes in. The .tar.gz and the .zip hold what a plain install does; the
# .deb holds the program and its texts in Debian's layout (the "deb"
# component) instead of the install prefix's; the source release holds the
# files git tracks.

# Every file in every package carries the packages' date, which cpack takes
# from SOURCE_DATE_EPOCH: the one given now, else the one of the configure.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} "${CPACK_SQ_STACK_SOURCE_DATE_EPOCH}")
endif()

if(CPACK_PACKAGE_FILE_NAME STREQUAL CPACK_SOURCE_PACKAGE_FILE_NAME)
  set(CPACK_INSTALL_SCRIPTS "${CPACK_SQ_STACK_SOURCE_SCRIPT}")
elseif(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_SQ_STACK_DEB_PROJECTS}")
  # Without it, cpack would make a .deb with no Depends at all.
  find_program(SQ_STACK_SHLIBDEPS dpkg-shlibdeps)
  if(NOT SQ_STACK_SHLIBDEPS)
    message(FATAL_ERROR "The .deb's Depends needs dpkg-shlibdeps (apt-get install dpkg-dev)")
  endif()
endif()
