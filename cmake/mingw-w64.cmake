# What both widths' toolchain files share (mingw-w64-i686.cmake, mingw-w64-x86_64.cmake
# set mingw_triplet and CMAKE_SYSTEM_PROCESSOR, then include this file).
#
# The posix thread model is named explicitly: the win32 model (Debian's default alternative)
# has no std::mutex, std::thread or std::condition_variable, which the library's headers and
# GoogleTest need. Libraries, headers and CMake packages are looked up only under the
# mingw-w64 sysroot and the prefixes given in CMAKE_PREFIX_PATH (the unpacked package),
# never in the build machine's /usr. Programs (tools run at build time) come from the build
# machine. Test programs run through wine when it is installed.

set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# A prefix given in CMAKE_PREFIX_PATH alone is re-rooted under the sysroot and so missed;
# listing it as a root of its own makes find_package() and find_library() see it.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} ${CMAKE_PREFIX_PATH})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# try_compile() projects read this file again; they need the same roots.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CMAKE_PREFIX_PATH)

find_program(VAVEZOVA_WINE wine)
if(VAVEZOVA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VAVEZOVA_WINE})
endif()
