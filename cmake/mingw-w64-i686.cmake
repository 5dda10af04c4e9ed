# Builds a host of the 32-bit package with Debian's mingw-w64 i686 compilers
# (g++-mingw-w64-i686-posix):
#   cmake -S <host> -B <build> -DCMAKE_TOOLCHAIN_FILE=<package>/toolchain/mingw-w64-i686.cmake \
#         -DCMAKE_PREFIX_PATH=<package>
# then find_package(vavezova CONFIG REQUIRED) finds the package's CMake config.
set(mingw_triplet i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
