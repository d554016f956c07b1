# The row diagram of the Win32 window as a library of its own, qm_win32_diagram, so that a build
# and a test program can have the diagram without the rest of the window. Where the window's
# library qm_win32 exists, it compiles DiagramWnd.cpp with its other sources and this file adds
# nothing. include_guard lets both the top level and src/win32 include it.
include_guard(GLOBAL)
if(NOT WIN32 OR TARGET qm_win32)
  return()
endif()
add_library(qm_win32_diagram STATIC ${CMAKE_CURRENT_LIST_DIR}/DiagramWnd.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DiagramWnd.h)
target_include_directories(qm_win32_diagram PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  ${PROJECT_SOURCE_DIR}/src/platform)
# GetDpiForWindow and the other per-monitor DPI calls came with Windows 10.
target_compile_definitions(qm_win32_diagram PUBLIC UNICODE _UNICODE WINVER=0x0A00 _WIN32_WINNT=0x0A00)
target_link_libraries(qm_win32_diagram PUBLIC qm_front qm_engine user32 gdi32 shell32
  PRIVATE qm_warnings)
