# Run by cpack's External generator (cmake/Msi.cmake): the staged installation becomes
# CPACK_PACKAGE_FILE_NAME.msi, in the version cpack was given (CPACK_PACKAGE_VERSION, which
# `cpack -R VERSION` overrides). wixl finds files only by relative names, from where it runs.
set(QM_MSI ${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}.msi)
file(RELATIVE_PATH QM_ICON ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_QM_ICON})
execute_process(
  COMMAND ${CPACK_QM_WIXL} -a x64 -D Version=${CPACK_PACKAGE_VERSION} -D Icon=${QM_ICON}
          -o ${QM_MSI} ${CPACK_QM_WXS}
  WORKING_DIRECTORY ${CPACK_TEMPORARY_DIRECTORY}
  RESULT_VARIABLE QM_RESULT ERROR_VARIABLE QM_ERRORS)
if(NOT QM_RESULT EQUAL 0)
  message(FATAL_ERROR "wixl failed (${QM_RESULT}):\n${QM_ERRORS}")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${QM_MSI})
