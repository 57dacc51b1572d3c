# Gives a shipped Windows binary its VERSIONINFO resource and its embedded manifest.
#
#   include(VersionInfo)   # once, from the top-level CMakeLists (already done there)
#   velmora_add_version_info(<target> DESCRIPTION "<file description>" [WINDOWS])
#
# The product name, publisher and version come from the project (project(Velmora VERSION ...)); the file
# name comes from the target, so OUTPUT_NAME and SUFFIX may be set before or after the call. WINDOWS is for
# binaries that show windows (dialogs, message boxes, the toolbar, the tray): their manifest asks for the
# version 6 common controls and declares per-monitor DPI awareness. Every executable's manifest runs it
# asInvoker. A DLL's manifest goes into resource 2, where the loader looks for a library's own manifest.
#
# The resources are their own .rc file, beside any other .rc of the target (Ospry's type library, a
# dialog script): resource types and names differ, and the linker merges them. So the toolbar and the
# configuration manager only add, after their add_library/add_executable:
#   velmora_add_version_info(Osprybar DESCRIPTION "Velmora toolbar for Internet Explorer" WINDOWS)
#   velmora_add_version_info(Osprycon DESCRIPTION "Velmora configuration manager" WINDOWS)
#   velmora_add_version_info(VelmoraConfigLoader DESCRIPTION "Velmora configuration manager loader")
# scripts/check-binaries.sh then finds the resources in the built files.

set(VELMORA_VERSION_INFO_DIR ${CMAKE_CURRENT_LIST_DIR})

function(velmora_add_version_info target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "WINDOWS" "DESCRIPTION" "")
  if(NOT ARG_DESCRIPTION)
    message(FATAL_ERROR "velmora_add_version_info(${target}): DESCRIPTION is required")
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(VELMORA_FILE_TYPE VFT_APP)
    set(VELMORA_MANIFEST_ID 1)
  elseif(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    set(VELMORA_FILE_TYPE VFT_DLL)
    set(VELMORA_MANIFEST_ID 2)
  else()
    message(FATAL_ERROR "velmora_add_version_info(${target}): not an executable or a library")
  endif()

  set(VELMORA_FILE_DESCRIPTION "${ARG_DESCRIPTION}")
  set(VELMORA_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(VELMORA_VERSION_TEXT "${PROJECT_VERSION}")
  set(VELMORA_PRODUCT_NAME "${VELMORA_PRODUCT}")
  set(VELMORA_COMPANY_NAME "${VELMORA_PUBLISHER}")

  # The manifest: the common controls and DPI awareness only where windows are shown.
  set(VELMORA_MANIFEST_DEPENDENCY "")
  set(VELMORA_MANIFEST_DPI "")
  if(ARG_WINDOWS)
    file(READ ${VELMORA_VERSION_INFO_DIR}/manifest/CommonControls.xml VELMORA_MANIFEST_DEPENDENCY)
    if(type STREQUAL "EXECUTABLE")
      file(READ ${VELMORA_VERSION_INFO_DIR}/manifest/DpiAware.xml VELMORA_MANIFEST_DPI)
    endif()
  endif()
  # Execution level and supported systems are the application's to declare, not a library's.
  set(VELMORA_MANIFEST_TRUST "")
  set(VELMORA_MANIFEST_COMPATIBILITY "")
  if(type STREQUAL "EXECUTABLE")
    file(READ ${VELMORA_VERSION_INFO_DIR}/manifest/AsInvoker.xml VELMORA_MANIFEST_TRUST)
    file(READ ${VELMORA_VERSION_INFO_DIR}/manifest/Compatibility.xml VELMORA_MANIFEST_COMPATIBILITY)
  endif()

  set(folder ${CMAKE_CURRENT_BINARY_DIR}/versioninfo)
  set(VELMORA_MANIFEST_FILE ${folder}/${target}.manifest)
  configure_file(${VELMORA_VERSION_INFO_DIR}/manifest/Manifest.xml.in ${VELMORA_MANIFEST_FILE} @ONLY)
  # The file name is known at generation time only.
  configure_file(${VELMORA_VERSION_INFO_DIR}/VersionInfo.rc.in ${folder}/${target}.version.rc.in @ONLY)
  file(GENERATE OUTPUT ${folder}/${target}.version.rc INPUT ${folder}/${target}.version.rc.in)
  target_sources(${target} PRIVATE ${folder}/${target}.version.rc)
  set_source_files_properties(${folder}/${target}.version.rc PROPERTIES OBJECT_DEPENDS ${VELMORA_MANIFEST_FILE})
endfunction()
