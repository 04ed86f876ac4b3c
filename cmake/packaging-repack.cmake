# cmake/packaging-repack.cmake -- run by cpack once it has made a package
# (CPACK_POST_BUILD_SCRIPTS in cmake/packaging.cmake), to make the same
# bytes from the same files whoever packs them, where and when:
#
#   .tar.gz   packed again by GNU tar from the staging folder: members in
#             the order of their names, owner root, every time the packages'
#             date, and gzip -n, which stores no name and no time
#   .zip      packed again by Info-ZIP's zip the same way, with its times in
#             UTC and no owner stored
#   .deb      its ar container written again with every member rw-r--r--
#             (cpack writes the modes its members have on disk, which follow
#             the umask); its control and data archives stay as cpack made
#             them: sorted, owned by root, every time the packages' date
#
# The modes of the files inside are fixed already (cmake/packaging-stage.cmake);
# SOURCE_DATE_EPOCH is the packages' date (cmake/packaging-cpack.cmake).

set(date "$ENV{SOURCE_DATE_EPOCH}")
# CPack packs its staging folder under a top folder of the package's name.
get_filename_component(staging_parent "${CPACK_TEMPORARY_DIRECTORY}" DIRECTORY)
get_filename_component(top "${CPACK_TEMPORARY_DIRECTORY}" NAME)

# ---------------------------------------------------------------- .tar.gz

# Packs the staging folder into 'package' again.
function(sq_stack_repack_tar package)
  find_program(SQ_STACK_TAR NAMES gtar tar REQUIRED)
  find_program(SQ_STACK_GZIP gzip REQUIRED)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
            "${SQ_STACK_TAR}" --create --file=- --format=gnu --sort=name
            --owner=root:0 --group=root:0 --mtime=@${date}
            --directory=${staging_parent} ${top}
    COMMAND "${SQ_STACK_GZIP}" -9n
    OUTPUT_FILE "${package}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# ---------------------------------------------------------------- .zip

# Packs the staging folder's files (a .zip needs no entries for folders)
# into 'package' again.
function(sq_stack_repack_zip package)
  find_program(SQ_STACK_ZIP zip)
  find_program(SQ_STACK_TOUCH touch REQUIRED)
  if(NOT SQ_STACK_ZIP)
    message(FATAL_ERROR "Packing the .zip needs Info-ZIP's zip (apt-get install zip)")
  endif()
  file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${staging_parent}"
       "${CPACK_TEMPORARY_DIRECTORY}/*")
  list(SORT members)
  list(JOIN members "\n" names)
  file(WRITE "${staging_parent}/members.txt" "${names}\n")
  # zip takes each time from the file, and writes it as the time of day in
  # the time zone it runs in.
  list(TRANSFORM members PREPEND "${staging_parent}/" OUTPUT_VARIABLE paths)
  execute_process(COMMAND "${SQ_STACK_TOUCH}" -d @${date} ${paths} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${package}")
  # -X: no owner and no extra times; -D: no entries for folders.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C
                          "${SQ_STACK_ZIP}" -q -X -D -9 "${package}" -@
                  INPUT_FILE "${staging_parent}/members.txt"
                  WORKING_DIRECTORY "${staging_parent}" COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# ---------------------------------------------------------------- .deb

# Sets 'out_var' to 'text' with spaces after it up to 'width' characters.
function(sq_stack_pad text width out_var)
  string(LENGTH "${text}" length)
  math(EXPR missing "${width} - ${length}")
  string(REPEAT " " ${missing} spaces)
  set(${out_var} "${text}${spaces}" PARENT_SCOPE)
endfunction()

# Writes the ar container of the .deb 'package' again, with the members it
# has, in their order: each after a header of its name, the packages' date,
# owner 0, mode 100644 and its size, and padded to an even size.
function(sq_stack_rewrite_ar package)
  set(dir "${staging_parent}/ar")
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${package}"
                  OUTPUT_VARIABLE members OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf "${package}"
                  WORKING_DIRECTORY "${dir}" COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" members "${members}")
  file(WRITE "${dir}/.magic" "!<arch>\n")
  set(parts "${dir}/.magic")
  foreach(member IN LISTS members)
    file(SIZE "${dir}/${member}" size)
    sq_stack_pad("${member}" 16 name)
    sq_stack_pad("${date}" 12 mtime)
    sq_stack_pad("${size}" 10 size_field)
    file(WRITE "${dir}/.${member}.header" "${name}${mtime}0     0     100644  ${size_field}`\n")
    list(APPEND parts "${dir}/.${member}.header" "${dir}/${member}")
    math(EXPR odd "${size} % 2")
    if(odd)
      file(WRITE "${dir}/.${member}.pad" "\n")
      list(APPEND parts "${dir}/.${member}.pad")
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${parts} OUTPUT_FILE "${package}"
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()

# ----------------------------------------------------------------

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    sq_stack_repack_tar("${package}")
  elseif(package MATCHES "\\.zip$")
    sq_stack_repack_zip("${package}")
  elseif(package MATCHES "\\.deb$")
    sq_stack_rewrite_ar("${package}")
  else()
    message(FATAL_ERROR "cmake/packaging-repack.cmake does not know how to pack ${package}")
  endif()
endforeach()
