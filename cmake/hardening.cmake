# cmake/hardening.cmake -- the hardening of the project's own builds: with
# SQ_STACK_HARDENING on, as every preset has it, the Linux program gets what
# Debian's own builds give every program (dpkg-buildflags with hardening=+all):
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
# Off, the compiler gets the caller's flags as given and none of these: a
# distribution's build (debian/rules) brings its own, from dpkg-buildflags.
# The Windows build keeps the linker's own (ASLR with a high-entropy dynamic
# base, DEP; .ci/check-packages checks them): there -fstack-protector-strong
# would import libssp's DLL or link it in.

option(SQ_STACK_HARDENING "Build the Linux program with Debian's standard hardening" OFF)
if(NOT SQ_STACK_HARDENING OR WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  return()
endif()

# Every target here (the program, its tests, the benchmark's plain
# renderings, built as the program is) ends up in an executable, so its code
# is compiled as for one: -fPIE, not the -fPIC that POSITION_INDEPENDENT_CODE
# would give the library, which lets any of its functions be replaced at
# load time and so keeps the compiler from inlining them.
add_compile_options(-fPIE -fstack-protector-strong)
add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie> -Wl,-z,relro -Wl,-z,now)
# Not hardening, but for the same builds: only the libraries a program uses
# are linked, so that the C library stays the program's one dependency with
# Clang too (its driver would add the C++ runtime, libm and libgcc_s).
add_link_options(-Wl,--as-needed)

# Under the sanitizers the fortified variants would go around the
# sanitizers' own checks of the same calls. A compiler that defines
# _FORTIFY_SOURCE itself (as Ubuntu's does) gets it undefined first, lest
# the redefinition warn.
if(NOT SQ_STACK_SANITIZE)
  add_compile_options(
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
