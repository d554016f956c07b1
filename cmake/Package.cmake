# Packages made by CPack from the installation above; on Debian: cpack -G DEB.
set(CPACK_PACKAGE_NAME quarrymap2)
set(CPACK_PACKAGE_VENDOR "The Quarrymap 2 developers")
set(CPACK_PACKAGE_CONTACT "The Quarrymap 2 developers <quarrymap2@example.org>" CACHE STRING
  "Maintainer of the packages, as \"Name <address>\"")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk-space analyzer showing what takes the space on a disk")
# Debian shows the description as written: lines stay under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION [=[
Quarrymap 2 walks a directory tree and estimates the space that every file
and directory occupies on the volume. Its window shows a summary of the
volume and of the scan, the largest entries (optionally only the possible
duplicates) and a zoomable diagram of rows in which every directory's entries
share the row below it in proportion to their size. The command
quarrymap2-scan prints the same in a terminal and exports scans for ncdu.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/[.]git" "/build[^/]*/" "/out/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

if(WIN32)
  # The same installation as an MSI, when wixl is there.
  include(${PROJECT_SOURCE_DIR}/cmake/Msi.cmake)
endif()
include(CPack)
