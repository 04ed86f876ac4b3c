# cmake/packaging-cpack.cmake -- read by cpack before it makes each kind of
# package (CPACK_PROJECT_CONFIG_FILE in cmake/packaging.cmake), to choose
# what goes in. The .tar.gz and the .zip hold what a plain install does; the
# .deb holds the program and its texts in Debian's layout (the "deb"
# component) instead of the install prefix's.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_SQ_STACK_DEB_PROJECTS}")
endif()
