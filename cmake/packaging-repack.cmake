# cmake/packaging-repack.cmake -- run by cpack once it has made a package
# (CPACK_POST_BUILD_SCRIPTS in cmake/packaging.cmake): packs the package's
# files again, so that its bytes depend on those files alone and not on
# who packs them, where or when. cpack takes the modes of what it packs from
# the files as the umask left them, the order of the .tar.gz's and the .zip's
# members from the file system, the .zip's times in the local time zone, and
# the .deb's Installed-Size from the sizes of its folders on disk.
#
#   .tar.gz   GNU tar, from cpack's staging folder
#   .zip      Info-ZIP's zip, from cpack's staging folder, its times in UTC
#             and without the owner or extra times
#   .deb      dpkg-deb, from what cpack put in it, with Installed-Size
#             counted as dpkg-gencontrol counts it
#
# In every package: members in the order of their names; every time the
# packages' date (SOURCE_DATE_EPOCH, cmake/packaging-cpack.cmake); owner root;
# folders and programs rwxr-xr-x, every other file rw-r--r--; compressed with
# gzip -n or zip, which store no name and no time of their own.

set(date "$ENV{SOURCE_DATE_EPOCH}")
set(modes "u=rwX,go=rX")
# cpack packs its staging folder under a top folder of the package's name.
get_filename_component(staging_parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)
set(work "${staging_parent}/repack")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")

# ---------------------------------------------------------------- .tar.gz

# Gives the files and folders under 'dir' the packages' modes.
function(sq_stack_fix_modes dir)
  find_program(SQ_STACK_CHMOD chmod REQUIRED)
  execute_process(COMMAND "${SQ_STACK_CHMOD}" -R ${modes} "${dir}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# Writes 'output', a .tar.gz of the folder 'member' of 'dir' and all it holds.
function(sq_stack_tar_gz dir member output)
  find_program(SQ_STACK_TAR NAMES gtar tar REQUIRED)
  find_program(SQ_STACK_GZIP gzip REQUIRED)
  sq_stack_fix_modes("${dir}/${member}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
            "${SQ_STACK_TAR}" --create --file=- --format=gnu --sort=name
            --owner=root:0 --group=root:0 --mtime=@${date} --directory=${dir} ${member}
    COMMAND "${SQ_STACK_GZIP}" -9n
    OUTPUT_FILE "${output}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# ---------------------------------------------------------------- .zip

# Writes 'output', a .zip of the files under the folder 'member' of 'dir' (a
# .zip needs no entries for folders).
function(sq_stack_zip dir member output)
  find_program(SQ_STACK_ZIP zip)
  find_program(SQ_STACK_TOUCH touch REQUIRED)
  if(NOT SQ_STACK_ZIP)
    message(FATAL_ERROR "Packing the .zip needs Info-ZIP's zip (apt-get install zip)")
  endif()
  sq_stack_fix_modes("${dir}/${member}")
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/${member}/*")
  list(SORT files)
  list(JOIN files "\n" names)
  file(WRITE "${work}/zip-members" "${names}\n")
  # zip takes each time from the file and writes it as the time of day in
  # the time zone it runs in.
  list(TRANSFORM files PREPEND "${dir}/" OUTPUT_VARIABLE paths)
  execute_process(COMMAND "${SQ_STACK_TOUCH}" -d @${date} ${paths} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${output}")
  # -X: no owner and no extra times; -D: no entries for folders.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C
                          "${SQ_STACK_ZIP}" -q -X -D -9 "${output}" -@
                  INPUT_FILE "${work}/zip-members" WORKING_DIRECTORY "${dir}"
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# ---------------------------------------------------------------- .deb

# Sets 'out_var' to the Installed-Size of the files under 'dir', in KiB, as
# dpkg-gencontrol counts it: each file's size rounded up to a KiB, and one KiB
# for each folder, 'dir' itself among them.
function(sq_stack_installed_size dir out_var)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${dir}/*")
  set(kib 1)
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${entry}" size)
      math(EXPR kib "${kib} + (${size} + 1023) / 1024")
    endif()
  endforeach()
  set(${out_var} ${kib} PARENT_SCOPE)
endfunction()

# Writes the .deb 'package' again from the files cpack put in it: dpkg-deb
# packs them in the order of their names, owned by root, their times clamped
# to SOURCE_DATE_EPOCH, in an ar container whose members are rw-r--r-- and
# dated so too.
function(sq_stack_deb package)
  find_program(SQ_STACK_DPKG_DEB dpkg-deb REQUIRED)
  set(tree "${work}/deb")
  file(MAKE_DIRECTORY "${work}/ar" "${tree}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${package}"
                  WORKING_DIRECTORY "${work}/ar" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${work}/ar/data.tar.gz"
                  WORKING_DIRECTORY "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  sq_stack_installed_size("${tree}" size)
  file(MAKE_DIRECTORY "${tree}/DEBIAN")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${work}/ar/control.tar.gz"
                  WORKING_DIRECTORY "${tree}/DEBIAN" COMMAND_ERROR_IS_FATAL ANY)

  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${size}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  sq_stack_fix_modes("${tree}")
  file(REMOVE "${package}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${date}
                          "${SQ_STACK_DPKG_DEB}" --root-owner-group -Zgzip -z9
                          --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# ---------------------------------------------------------------- the package

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.deb$")
    sq_stack_deb("${package}")
  elseif(package MATCHES "\\.tar\\.gz$")
    sq_stack_tar_gz("${staging_parent}" "${top}" "${package}")
  elseif(package MATCHES "\\.zip$")
    sq_stack_zip("${staging_parent}" "${top}" "${package}")
  else()
    message(FATAL_ERROR "cmake/packaging-repack.cmake does not pack ${package}")
  endif()
endforeach()
