# Tests that need an HTTPS server run beside one of their own: tests/support/https_echo_server.py
# starts it on 127.0.0.1 with a certificate made for the run and passes the test its URL and
# certificate files in VAVEZOVA_TEST_HTTPS_* (see the script).
#
# VAVEZOVA_HTTPS_SERVER: the command to put before a test's own (the emulator included).
# vavezova_with_https_server(TARGET): every test of TARGET, discovered ones too, runs so.
#   It rides on the CROSSCOMPILING_EMULATOR property, which CMake honours in native
#   builds only up to 3.27; native tests of newer CMakes put VAVEZOVA_HTTPS_SERVER first.
# vavezova_add_libcurl_https_check(): the test libcurl_https_check, which proves that the
#   libcurl the tests load does HTTPS, refuses a certificate it was told not to trust, and
#   fails on a server without TLS.
#   LIBCURL_DIR: the folder of libcurl.dll, put in WINEPATH (Windows builds).
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VAVEZOVA_HTTPS_SERVER ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/support/https_echo_server.py)
if(CMAKE_CROSSCOMPILING AND WIN32)
  list(APPEND VAVEZOVA_HTTPS_SERVER --windows-paths)
endif()
list(APPEND VAVEZOVA_HTTPS_SERVER -- ${CMAKE_CROSSCOMPILING_EMULATOR})

function(vavezova_with_https_server target)
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${VAVEZOVA_HTTPS_SERVER})
endfunction()

function(vavezova_add_libcurl_https_check)
  cmake_parse_arguments(C "" "LIBCURL_DIR" "" ${ARGN})
  find_package(CURL REQUIRED)
  add_executable(libcurl_https_check ${PROJECT_SOURCE_DIR}/tests/support/libcurl_https_check.c)
  target_link_libraries(libcurl_https_check PRIVATE CURL::libcurl)
  vavezova_warnings(libcurl_https_check)
  add_test(NAME libcurl_https_check COMMAND ${VAVEZOVA_HTTPS_SERVER} $<TARGET_FILE:libcurl_https_check>)
  if(C_LIBCURL_DIR)
    # wine maps / to Z:, and WINEPATH wants Windows paths.
    string(REPLACE "/" "\\" windows_dir "Z:${C_LIBCURL_DIR}")
    set_tests_properties(libcurl_https_check PROPERTIES ENVIRONMENT "WINEPATH=${windows_dir}")
  endif()
  set_tests_properties(libcurl_https_check PROPERTIES LABELS request TIMEOUT 120)
endfunction()
