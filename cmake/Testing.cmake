# vavezova_test(NAME SOURCES src... [LABELS l...] [LIBS lib...])
# One GoogleTest program linked against the library's internals; each test case becomes
# its own CTest test, labelled so that CI can pick suites (request, decode, codec, e2e,
# tsan for the concurrency tests, timing for tests that valgrind would slow past their limits).
include(GoogleTest)
find_package(GTest REQUIRED)

function(vavezova_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LABELS;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE vavezova_internal vavezova_test_support ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  vavezova_warnings(${name})
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()
