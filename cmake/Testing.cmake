# vavezova_test(NAME SOURCES src... [LABELS l...] [LIBS lib...])
# One GoogleTest program linked against the library's internals; each test case becomes
# its own CTest test, labelled so that CI can pick suites (request, decode, codec, e2e,
# tsan for the concurrency tests, timing for tests that valgrind would slow past their limits,
# exhaustive for tests that run so many decodes that valgrind would take too long).
include(GoogleTest)
find_package(GTest REQUIRED)

function(vavezova_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LABELS;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vavezova_internal vavezova_test_support ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  vavezova_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  # PROPERTIES of gtest_discover_tests cannot carry a list, so the labels are set by a file
  # that CTest reads after the discovered tests.
  set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_file}
    "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${T_LABELS}\")\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
endfunction()
