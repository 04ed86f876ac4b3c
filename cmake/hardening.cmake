# cmake/hardening.cmake -- the hardening Debian's own builds give every
# program (dpkg-buildflags with hardening=+all), for the Linux program:
#
#   -fPIE, -pie                   a position-independent executable, loaded at
#                                 a random address
#   -Wl,-z,relro -Wl,-z,now       full RELRO: every symbol bound at start-up,
#                                 then the relocated data made read-only
#   -fstack-protector-strong      a canary on every frame that holds an array
#                                 or takes a local's address
#   -D_FORTIFY_SOURCE=2           the C library's checked variants of read(),
#                                 memcpy() and the like wherever a buffer's size
#                                 is known; it needs the optimiser, so only
#                                 optimised builds get it
#
# The packaged program also loses its .comment section, as dh_strip removes
# it (cmake/packaging.cmake). The Windows build keeps its own flags:
# -fstack-protector-strong there would import libssp's DLL or link it in.
#
# Each of these is added only where the caller's own flags (CXXFLAGS and
# LDFLAGS, or CMAKE_CXX_FLAGS and CMAKE_EXE_LINKER_FLAGS) say nothing of it:
# a distribution's choice, a _FORTIFY_SOURCE level among them, wins, and
# nothing is given twice.

# Sets 'out_var' to true when one of the caller's flags of one kind
# ('COMPILE' or 'LINK'), for every build type or for this one, is a whole
# match of 'regex'.
function(sq_stack_caller_sets out_var kind regex)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" type)
  if(kind STREQUAL "COMPILE")
    set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${type}}")
  else()
    set(flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${type}}")
  endif()
  string(REGEX REPLACE "[ \t\n]+" " " flags " ${flags} ")
  if(flags MATCHES " (${regex}) ")
    set(${out_var} TRUE PARENT_SCOPE)
  else()
    set(${out_var} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

# Every target here (the program, its tests, the benchmark's plain
# renderings, built as the program is) ends up in an executable, so its code
# is compiled as for one: -fPIE, not the -fPIC that POSITION_INDEPENDENT_CODE
# would give the library, which lets any of its functions be replaced at
# load time and so keeps the compiler from inlining them.
sq_stack_caller_sets(caller_pie COMPILE "-f(no-)?(pie|PIE|pic|PIC)")
if(NOT caller_pie)
  add_compile_options(-fPIE)
endif()
sq_stack_caller_sets(caller_pie LINK "-(no-)?pie|-static-pie")
if(NOT caller_pie)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>)
endif()
sq_stack_caller_sets(caller_stack_protector COMPILE "-f(no-)?stack-protector(-all|-strong|-explicit)?")
if(NOT caller_stack_protector)
  add_compile_options(-fstack-protector-strong)
endif()
sq_stack_caller_sets(caller_relro LINK "-Wl,([^ ]*,)?-z,(no)?relro(,[^ ]*)?")
if(NOT caller_relro)
  add_link_options(-Wl,-z,relro)
endif()
sq_stack_caller_sets(caller_now LINK "-Wl,([^ ]*,)?-z,(now|lazy)(,[^ ]*)?")
if(NOT caller_now)
  add_link_options(-Wl,-z,now)
endif()

# Under the sanitizers the fortified variants would go around the
# sanitizers' own checks of the same calls. A compiler that defines
# _FORTIFY_SOURCE itself (as Ubuntu's does) gets it undefined first, lest
# the redefinition warn.
if(NOT SQ_STACK_SANITIZE)
  sq_stack_caller_sets(caller_fortify COMPILE "-[DU]_FORTIFY_SOURCE(=[^ ]*)?")
  if(NOT caller_fortify)
    add_compile_options(
      "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  endif()
endif()
