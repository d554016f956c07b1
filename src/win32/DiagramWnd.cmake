# The row diagram of the Win32 window as a library of its own, qm_win32_diagram, which the window
# (src/win32/CMakeLists.txt, which includes this file) and a test program of the diagram alone
# link. include_guard lets the top level include it as well.
include_guard(GLOBAL)
if(NOT WIN32)
  return()
endif()
add_library(qm_win32_diagram STATIC ${CMAKE_CURRENT_LIST_DIR}/DiagramWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagramWnd.h)
target_include_directories(qm_win32_diagram PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# GetDpiForWindow and the other per-monitor DPI calls came with Windows 10.
target_compile_definitions(qm_win32_diagram PUBLIC UNICODE _UNICODE WINVER=0x0A00 _WIN32_WINNT=0x0A00)
target_link_libraries(qm_win32_diagram PUBLIC qm_front qm_engine user32 gdi32 shell32
  PRIVATE qm_warnings)
