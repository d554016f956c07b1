# Every target of ours links qm_warnings so that the flags live in one place.
add_library(qm_warnings INTERFACE)
if(MSVC)
  target_compile_options(qm_warnings INTERFACE /W4 $<$<BOOL:${QM_WERROR}>:/WX>)
else()
  target_compile_options(qm_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion $<$<BOOL:${QM_WERROR}>:-Werror>)
  # GCC 12 reports false -Wrestrict overlaps inside std::string's operator+ once the optimiser
  # inlines it (GCC bug 105651); only that release line, so later compilers still check.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(qm_warnings INTERFACE -Wno-restrict)
  endif()
endif()
