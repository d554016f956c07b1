# The diagram window's tests, run under Wine with an X server (scripts/test-windows). They form
# the program qm_win32_tests, the name the window's tests run under, unless tests/win32's own
# CMakeLists.txt already builds that program from every test source here, this one included.
include_guard(GLOBAL)
if(NOT WIN32 OR TARGET qm_win32_tests)
  return()
endif()
qm_add_gtest(qm_win32_tests ${CMAKE_CURRENT_LIST_DIR}/DiagramWndTest.cpp)
target_include_directories(qm_win32_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(qm_win32_tests PRIVATE qm_win32_diagram qm_test_support)
