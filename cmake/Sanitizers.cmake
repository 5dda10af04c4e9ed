# VAVEZOVA_SANITIZE=address,undefined (or thread) instruments everything built here.
if(VAVEZOVA_SANITIZE)
  set(_san -fsanitize=${VAVEZOVA_SANITIZE} -fno-omit-frame-pointer -g)
  if(VAVEZOVA_SANITIZE MATCHES "undefined")
    list(APPEND _san -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${_san})
  add_link_options(-fsanitize=${VAVEZOVA_SANITIZE})
endif()
