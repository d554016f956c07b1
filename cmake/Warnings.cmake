# Every target of ours links qm_warnings so that the flags live in one place.
add_library(qm_warnings INTERFACE)
if(MSVC)
  target_compile_options(qm_warnings INTERFACE /W4 $<$<BOOL:${QM_WERROR}>:/WX>)
else()
  target_compile_options(qm_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion $<$<BOOL:${QM_WERROR}>:-Werror>)
endif()
