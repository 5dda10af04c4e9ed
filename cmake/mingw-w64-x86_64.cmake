# Builds a host of the 64-bit package with Debian's mingw-w64 x86-64 compilers
# (g++-mingw-w64-x86-64-posix):
#   cmake -S <host> -B <build> -DCMAKE_TOOLCHAIN_FILE=<package>/toolchain/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<package>
# then find_package(vavezova CONFIG REQUIRED) finds the package's CMake config.
set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
