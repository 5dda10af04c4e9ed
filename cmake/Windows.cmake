# The Windows builds, 32-bit and 64-bit (mingw-w64, cmake/mingw-w64-i686.cmake and
# cmake/mingw-w64-x86_64.cmake): programs and DLLs in one folder, with the shared C++
# runtime and libcurl.dll beside them.
#
# Our DLL, the tests and the hosts link the C++ runtime as DLLs (libstdc++-6.dll,
# libwinpthread-1.dll, and libgcc_s_dw2-1.dll on 32-bit, libgcc_s_seh-1.dll on 64-bit):
# with i686 DW2 unwinding, an exception thrown in one module reaches a catch in another
# only when both share one libgcc, and both widths keep the same rule. Xerces-C and zlib
# are linked into vavezova.dll statically.
if(NOT WIN32)
  return()
endif()

# What the width decides: the mingw-w64 triplet (its tools and sysroot), the package's name,
# and what its README.txt names (Debian's compiler package, libgcc's DLL and unwinding).
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VAVEZOVA_WINDOWS_WIDTH 64)
  set(VAVEZOVA_OTHER_WIDTH 32)
  set(VAVEZOVA_MINGW_ARCH x86_64)
  set(VAVEZOVA_MINGW_DEBIAN_ARCH x86-64)
  set(VAVEZOVA_LIBGCC_DLL libgcc_s_seh-1.dll)
  set(VAVEZOVA_UNWINDING SEH)
else()
  set(VAVEZOVA_WINDOWS_WIDTH 32)
  set(VAVEZOVA_OTHER_WIDTH 64)
  set(VAVEZOVA_MINGW_ARCH i686)
  set(VAVEZOVA_MINGW_DEBIAN_ARCH i686)
  set(VAVEZOVA_LIBGCC_DLL libgcc_s_dw2-1.dll)
  set(VAVEZOVA_UNWINDING DW2)
endif()
set(VAVEZOVA_MINGW_TRIPLET ${VAVEZOVA_MINGW_ARCH}-w64-mingw32)

# The binaries name no folder of the build machine (__FILE__, debug information: the
# sources, the build folder and the dependencies' prefixes), and the DLLs' headers carry no
# link time: the same sources give the same bytes in any folder. GCC tries the last map
# first: the build folder's and the dependencies', which may lie inside the sources.
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=vavezova
                    -ffile-prefix-map=${VAVEZOVA_DEPS_DIR}=deps
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
add_link_options(LINKER:--no-insert-timestamp)

# Windows looks for a program's DLLs in the program's folder first.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

# scripts/windows-deps.sh names libcurl.dll and the runtime DLLs in the initial cache it
# writes (cmake -C DEPS_DIR/windows-deps.cmake).
if(NOT VAVEZOVA_MINGW_RUNTIME_DLLS OR NOT VAVEZOVA_LIBCURL_DLL OR NOT VAVEZOVA_BUNDLED_LICENSES_DIR
   OR NOT VAVEZOVA_DEPS_DIR)
  message(FATAL_ERROR "configure the Windows build with -C <deps>/windows-deps.cmake")
endif()
foreach(file ${VAVEZOVA_MINGW_RUNTIME_DLLS} ${VAVEZOVA_LIBCURL_DLL} ${VAVEZOVA_BUNDLED_LICENSES_DIR})
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: run scripts/windows-deps.sh again")
  endif()
endforeach()
# The library loads libcurl.dll only from its own module's folder and the system folder, so
# the programs that carry the library (the tests) find it beside them; a test without it
# copies a program elsewhere (tests/windows/package-test.sh).
file(COPY ${VAVEZOVA_MINGW_RUNTIME_DLLS} ${VAVEZOVA_LIBCURL_DLL} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})

# Xerces-C hands texts to the host in the ANSI code page, which wine takes from the
# locale: the tests pin it to 1252 (Western European), whatever the machine's locale.
set(VAVEZOVA_WINE_CODE_PAGE LC_ALL=C.UTF-8)
