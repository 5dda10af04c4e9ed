# The 32-bit Windows build (mingw-w64, cmake/mingw-w64-i686.cmake): programs and DLLs in
# one folder, the shared C++ runtime beside them, and libcurl.dll found for the tests.
#
# Our DLL, the tests and the hosts link the C++ runtime as DLLs (libgcc_s_dw2-1.dll,
# libstdc++-6.dll, libwinpthread-1.dll): with i686 DW2 unwinding, an exception thrown in
# one module reaches a catch in another only when both share one libgcc. Xerces-C and zlib
# are linked into vavezova.dll statically.
if(NOT WIN32)
  return()
endif()

# Windows looks for a program's DLLs in the program's folder first.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(ZLIB_USE_STATIC_LIBS ON)

set(VAVEZOVA_RUNTIME_DLLS "")
foreach(dll libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
    message(FATAL_ERROR "the compiler does not know ${dll}")
  endif()
  list(APPEND VAVEZOVA_RUNTIME_DLLS ${path})
  file(COPY ${path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endforeach()

# libcurl.dll stays out of the program folder, so that a test can run without it; the
# tests that want it find it through WINEPATH (VAVEZOVA_CURL_WINEPATH).
find_file(VAVEZOVA_CURL_DLL libcurl.dll PATH_SUFFIXES bin REQUIRED)
get_filename_component(curl_dir ${VAVEZOVA_CURL_DLL} DIRECTORY)
string(REPLACE "/" "\\" VAVEZOVA_CURL_WINEPATH "Z:${curl_dir}")

# Xerces-C hands texts to the host in the ANSI code page, which wine takes from the
# locale: the tests pin it to 1252 (Western European), whatever the machine's locale.
set(VAVEZOVA_WINE_CODE_PAGE LC_ALL=C.UTF-8)
