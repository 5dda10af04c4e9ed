# vavezova_test(NAME SOURCES src... [LABELS l...] [LIBS lib...] [LOOPBACK_SERVER] [HTTPS_SERVER] [DLL_HOST])
# One GoogleTest program linked against the library's internals (DLL_HOST: against the
# shared library and the host stand-in only, as a host is); each test case becomes
# its own CTest test, labelled so that CI can pick suites (request, decode, codec, e2e,
# tsan for the concurrency tests, timing for tests that valgrind would slow past their limits,
# exhaustive for tests that run so many decodes that the sanitizers and valgrind would take
# too long: the plain stage runs them, and the fuzz targets cover the same ground there).
# LOOPBACK_SERVER: the program's tests need the loopback server process (fixture
# loopback_server, tests/CMakeLists.txt), which they find through VAVEZOVA_LOOPBACK_SERVER.
# HTTPS_SERVER: each test runs beside an HTTPS echo server of its own (HttpsTestServer.cmake).
# In the Windows build the programs run under wine (CMAKE_CROSSCOMPILING_EMULATOR), with
# the ANSI code page pinned to 1252, and their tests are listed when ctest runs (inside the
# tests' own wine session), not at build time.
include(GoogleTest)
find_package(GTest REQUIRED)
include(${CMAKE_CURRENT_LIST_DIR}/HttpsTestServer.cmake)

function(vavezova_test name)
  cmake_parse_arguments(T "LOOPBACK_SERVER;HTTPS_SERVER;DLL_HOST" "" "SOURCES;LABELS;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_DLL_HOST)
    target_link_libraries(${name} PRIVATE vavezova vavezova_host)
  else()
    target_link_libraries(${name} PRIVATE vavezova_internal vavezova_test_support)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  vavezova_warnings(${name})
  if(T_HTTPS_SERVER)
    vavezova_with_https_server(${name})  # before the discovery, which reads it
  endif()
  if(WIN32)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()

  set(properties "LABELS \"${T_LABELS}\"")
  set(environment "")
  if(T_LOOPBACK_SERVER)
    string(APPEND properties " FIXTURES_REQUIRED loopback_server")
    list(APPEND environment "VAVEZOVA_LOOPBACK_SERVER=${VAVEZOVA_LOOPBACK_STATE}")
  endif()
  if(WIN32)
    list(APPEND environment "${VAVEZOVA_WINE_CODE_PAGE}")
  endif()
  if(environment)
    string(REPLACE "\\" "\\\\" environment "${environment}")
    string(APPEND properties " ENVIRONMENT \"${environment}\"")
  endif()
  # PROPERTIES of gtest_discover_tests cannot carry a list, so the properties are set by a
  # file that CTest reads after the discovered tests.
  set(property_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  file(WRITE ${property_file}
    "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES ${properties})\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${property_file})
endfunction()
