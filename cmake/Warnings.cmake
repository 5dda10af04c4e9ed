# Warnings on for every target of ours; errors too when VAVEZOVA_WERROR is set (CI).
function(vavezova_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    $<$<BOOL:${VAVEZOVA_WERROR}>:-Werror>)
endfunction()
