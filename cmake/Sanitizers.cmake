# VAVEZOVA_SANITIZE=address,undefined (or thread) instruments everything built here.
# VAVEZOVA_FUZZ (clang only) builds everything with AddressSanitizer, UndefinedBehavior-
# Sanitizer and libFuzzer's coverage instrumentation; fuzz/ links the fuzzer's main.
if(VAVEZOVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VAVEZOVA_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  set(VAVEZOVA_SANITIZE address,undefined)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(VAVEZOVA_SANITIZE)
  set(_san -fsanitize=${VAVEZOVA_SANITIZE} -fno-omit-frame-pointer -g)
  if(VAVEZOVA_SANITIZE MATCHES "undefined")
    list(APPEND _san -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_san})
  add_link_options(-fsanitize=${VAVEZOVA_SANITIZE})
endif()
