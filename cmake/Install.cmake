# Installation: the two programs, and on Linux and the BSDs what a desktop needs to show the
# window in its menu (entry, icons, AppStream metadata) and on a folder's menu in Dolphin and
# Nemo, plus the command's manual page and, on Linux, the systemd user timer of the history.
include(GNUInstallDirs)

set(QM_APPSTREAM_ID "io.github.quarrymap2.quarrymap2" CACHE STRING
  "AppStream component id (reverse-DNS); never change it once released")
# AppStream needs web addresses for screenshots. The project has no public home yet, so the
# default is a reserved example domain; packagers set the real one.
set(QM_SCREENSHOT_URL "https://quarrymap2.example.org/screenshots" CACHE STRING
  "Web folder that holds the files of docs/screenshots, for the AppStream metadata")

set(QM_INSTALLED_PROGRAMS quarrymap2-scan)
if(TARGET quarrymap2)
  list(APPEND QM_INSTALLED_PROGRAMS quarrymap2)
endif()
if(WIN32)
  # A folder to unpack and run: both programs, the README and the licence side by side, no DLLs.
  install(TARGETS ${QM_INSTALLED_PROGRAMS} RUNTIME DESTINATION .)
  install(FILES README.md LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quarrymap2-${PROJECT_VERSION}-win64)
  include(cmake/Package.cmake)
  return()
endif()
install(TARGETS ${QM_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarrymap2 RENAME copyright)

if(NOT UNIX OR APPLE)
  include(cmake/Package.cmake)
  return()
endif()

set(QM_DATA ${PROJECT_SOURCE_DIR}/data)
configure_file(${QM_DATA}/man/quarrymap2-scan.1.in ${PROJECT_BINARY_DIR}/quarrymap2-scan.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quarrymap2-scan.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # The systemd user timer that keeps a directory's history, installed but enabled by no one.
  # Its service runs the installed scanner by its full path, which is known only when installing
  # (cmake --install --prefix moves it), so the file is made then.
  install(CODE "
    set(QM_SCAN \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/quarrymap2-scan\")
    configure_file(\"${QM_DATA}/systemd/quarrymap2-history@.service.in\"
      \"${PROJECT_BINARY_DIR}/systemd/quarrymap2-history@.service\" @ONLY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/user\" TYPE FILE FILES
      \"${PROJECT_BINARY_DIR}/systemd/quarrymap2-history@.service\"
      \"${QM_DATA}/systemd/quarrymap2-history@.timer\")")
endif()

if(TARGET quarrymap2)
  install(FILES ${QM_DATA}/desktop/quarrymap2.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # "Analyze with Quarrymap 2" on a folder's menu, through the file managers' own action files:
  # the main entry names no folder type, so the program never becomes the one that opens folders.
  install(FILES ${QM_DATA}/desktop/quarrymap2-servicemenu.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/kio/servicemenus RENAME quarrymap2-analyze.desktop)
  install(FILES ${QM_DATA}/desktop/quarrymap2.nemo_action
    DESTINATION ${CMAKE_INSTALL_DATADIR}/nemo/actions)
  configure_file(${QM_DATA}/desktop/quarrymap2.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/${QM_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${QM_APPSTREAM_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The 16 and 32 pixel images are the ones built into the program; all come from one script.
  set(QM_ICON_SOURCES
    16 ${PROJECT_SOURCE_DIR}/src/ui/resources/quarrymap2-16.png
    32 ${PROJECT_SOURCE_DIR}/src/ui/resources/quarrymap2-32.png
    48 ${QM_DATA}/icons/quarrymap2-48.png
    256 ${QM_DATA}/icons/quarrymap2-256.png)
  set(QM_ICON_DIR ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  while(QM_ICON_SOURCES)
    list(POP_FRONT QM_ICON_SOURCES QM_SIZE QM_FILE)
    install(FILES ${QM_FILE} DESTINATION ${QM_ICON_DIR}/${QM_SIZE}x${QM_SIZE}/apps
      RENAME quarrymap2.png)
  endwhile()
  install(FILES ${QM_DATA}/icons/quarrymap2.svg DESTINATION ${QM_ICON_DIR}/scalable/apps)
endif()

include(cmake/Package.cmake)
