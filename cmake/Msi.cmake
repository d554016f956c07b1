# The Windows installer, quarrymap2-VERSION-win64.msi, made by cpack beside the ZIP: CPack's
# External generator stages the same installation as the ZIP (programs stripped) and
# cmake/MsiPackage.cmake hands it to wixl (Debian's package wixl) with data/windows/quarrymap2.wxs.in,
# configured here.
find_program(QM_WIXL wixl)
if(NOT QM_WIXL)
  message(WARNING "wixl not found: cpack makes the ZIP only (install the package wixl for the MSI)")
  return()
endif()

# Explorer's verbs, one component each: the key the top CMakeLists.txt names for every class,
# under HKEY_CLASSES_ROOT (the machine's classes, for a per-machine install), and its command.
set(QM_WXS_EXPLORER_COMPONENTS "")
set(QM_WXS_EXPLORER_REFS "")
set(QM_EXPLORER_INDEX 0)
foreach(QM_ENTRY IN LISTS QM_EXPLORER_CLASSES)
  string(REPLACE ":" ";" QM_ENTRY "${QM_ENTRY}")
  list(GET QM_ENTRY 0 QM_CLASS)
  list(GET QM_ENTRY 1 QM_PLACEHOLDER)
  math(EXPR QM_EXPLORER_INDEX "${QM_EXPLORER_INDEX} + 1")
  set(QM_KEY "${QM_CLASS}\\shell\\${QM_EXPLORER_VERB}")
  # A fixed component code per key, derived from the upgrade code and the key's name.
  string(UUID QM_GUID NAMESPACE 735BDFF6-B560-4EF3-80D6-0A2CA92B913A NAME "${QM_KEY}" TYPE SHA1 UPPER)
  set(QM_PROGRAM "[INSTALLDIR]${QM_WINDOW_PROGRAM}.exe")
  string(APPEND QM_WXS_EXPLORER_COMPONENTS
    "          <Component Id=\"ExplorerVerb${QM_EXPLORER_INDEX}\" Guid=\"${QM_GUID}\" Win64=\"yes\">\n"
    "            <RegistryKey Root=\"HKCR\" Key=\"${QM_KEY}\" ForceDeleteOnUninstall=\"yes\">\n"
    "              <RegistryValue Type=\"string\" Value=\"${QM_EXPLORER_VERB_TEXT}\" KeyPath=\"yes\"/>\n"
    "              <RegistryValue Name=\"Icon\" Type=\"string\" Value=\"${QM_PROGRAM},0\"/>\n"
    "              <RegistryValue Key=\"command\" Type=\"string\"\n"
    "                             Value=\"&quot;${QM_PROGRAM}&quot; &quot;${QM_PLACEHOLDER}&quot;\"/>\n"
    "            </RegistryKey>\n"
    "          </Component>\n")
  string(APPEND QM_WXS_EXPLORER_REFS "      <ComponentRef Id=\"ExplorerVerb${QM_EXPLORER_INDEX}\"/>\n")
endforeach()
string(REGEX REPLACE "\n$" "" QM_WXS_EXPLORER_COMPONENTS "${QM_WXS_EXPLORER_COMPONENTS}")
string(REGEX REPLACE "\n$" "" QM_WXS_EXPLORER_REFS "${QM_WXS_EXPLORER_REFS}")
set(QM_WXS ${PROJECT_BINARY_DIR}/quarrymap2.wxs)
configure_file(${PROJECT_SOURCE_DIR}/data/windows/quarrymap2.wxs.in ${QM_WXS} @ONLY)

list(APPEND CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/MsiPackage.cmake)
# Read by MsiPackage.cmake, which runs inside cpack.
set(CPACK_QM_WIXL ${QM_WIXL})
set(CPACK_QM_WXS ${QM_WXS})
set(CPACK_QM_ICON ${PROJECT_SOURCE_DIR}/src/win32/quarrymap2.ico)
