# The diagram window's test program, run under Wine. Included by tests/win32's CMakeLists.txt;
# the guard lets tests/CMakeLists.txt include it as well.
include_guard(GLOBAL)
if(NOT WIN32)
  return()
endif()
qm_add_gtest(qm_win32_diagram_tests ${CMAKE_CURRENT_LIST_DIR}/DiagramWndTest.cpp)
target_include_directories(qm_win32_diagram_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qm_win32_diagram_tests PRIVATE qm_win32_diagram qm_test_support)
# The test moves the X server's pointer and counts on no other window drawing over its own.
set_tests_properties(qm_win32_diagram_tests PROPERTIES RESOURCE_LOCK qm_x_display)
