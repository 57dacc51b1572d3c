# The product's names, as the version resources and the installer show them.
set(VELMORA_PRODUCT "Velmora")
set(VELMORA_PUBLISHER "Velmora")

# The toolbar class `Bar`: its class identifier is what Internet Explorer's toolbar list names, and the
# installer writes it there. The toolbar's IDL is the source of truth once it exists
# (src/toolbar/win32/*.idl, coclass Bar: see installer/CMakeLists.txt); until then, and as the value that IDL
# is to carry, it is fixed here.
set(VELMORA_BAR_CLSID "{E56A0E5C-38E7-446D-9CBB-C2DEA9162E73}")
set(VELMORA_BAR_PROGID "Velmora.Bar")

# The start-up entry the configuration manager writes under "Software\Microsoft\Windows\CurrentVersion\Run";
# the uninstaller removes it.
set(VELMORA_RUN_ENTRY "Velmora Config Manager")

# Internet Explorer's elevation policies (Protected Mode): one entry for each server the toolbar starts (the
# engine, the configuration manager), so that a browser at low integrity starts it silently at medium
# integrity instead of asking the user every time. The installer writes them, the uninstaller removes exactly
# these two; fixed once, never to change.
set(VELMORA_ELEVATION_ENGINE "{4255D29C-CE58-48F3-87A5-1B62583492C1}")
set(VELMORA_ELEVATION_CONFIG "{E563C36B-8260-4400-8BD8-80D4BC7445FB}")

# A release build carries the version of its tag (scripts/release.sh passes it as VELMORA_RELEASE_VERSION):
# the version resources, the installer, Add/Remove Programs and the About tab then show that one instead of
# the project's own.
set(VELMORA_RELEASE_VERSION "" CACHE STRING "The version of a release build (X.Y.Z); empty: the project's")
if(VELMORA_RELEASE_VERSION)
  if(NOT VELMORA_RELEASE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "VELMORA_RELEASE_VERSION is X.Y.Z with numbers, not \"${VELMORA_RELEASE_VERSION}\"")
  endif()
  set(PROJECT_VERSION ${VELMORA_RELEASE_VERSION})
  set(PROJECT_VERSION_MAJOR ${CMAKE_MATCH_1})
  set(PROJECT_VERSION_MINOR ${CMAKE_MATCH_2})
  set(PROJECT_VERSION_PATCH ${CMAKE_MATCH_3})
endif()
