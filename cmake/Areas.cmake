# tests/ and bench/ hold one folder per area, each with its own CMakeLists.txt.
# qm_add_areas(SKIP a b ...) adds them all, except the window's areas (named ui*) when the UI is
# not built, and the areas named after SKIP.
function(qm_add_areas)
  cmake_parse_arguments(ARG "" "" "SKIP" ${ARGN})
  file(GLOB dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      get_filename_component(area ${dir} NAME)
      if(area MATCHES "^ui" AND NOT QM_BUILD_UI)
        continue()
      endif()
      if(area IN_LIST ARG_SKIP)
        continue()
      endif()
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
