# The oldest Windows every shipped binary starts on: Windows XP SP3 (32-bit) and Windows XP Professional
# x64 Edition (NT 5.2), with Internet Explorer 6. docs/windows-versions.md says what runs where.
#
#   include(WindowsFloor)          # once, from the top-level CMakeLists, for Windows builds
#   velmora_build_for_windows_floor(<directory>)
#       Every target defined under <directory> (the product's sources) is compiled with the Windows headers'
#       version macros set to the floor, so that a function newer than XP is not even declared there
#       (src/shared/win32/SystemFunctions.h looks the newer ones up at run time). Every executable and DLL
#       among them also gets PE version fields that XP's loader accepts and the import slot of
#       GetTickCount64 (src/shared/win32/TickCountImport.cpp), which keeps the statically linked threads
#       runtime from importing it. Test programs keep the toolchain's defaults.
#
# Both widths are compiled for XP (0x0501): XP x64 (0x0502) adds little that Velmora could use, and one
# set of declarations keeps one code path for both widths. The PE fields name each width's first Windows:
# 5.1 for 32 bits, 5.2 for x64, the version of XP Professional x64 Edition.

set(VELMORA_FLOOR_DEFINITIONS _WIN32_WINNT=0x0501 WINVER=0x0501 NTDDI_VERSION=0x05010200 _WIN32_IE=0x0600)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VELMORA_FLOOR_PE_VERSION 5 2)
else()
  set(VELMORA_FLOOR_PE_VERSION 5 1)
endif()
list(GET VELMORA_FLOOR_PE_VERSION 0 velmora_floor_major)
list(GET VELMORA_FLOOR_PE_VERSION 1 velmora_floor_minor)
set(VELMORA_FLOOR_LINK_OPTIONS
    "LINKER:--major-subsystem-version,${velmora_floor_major},--minor-subsystem-version,${velmora_floor_minor}"
    "LINKER:--major-os-version,${velmora_floor_major},--minor-os-version,${velmora_floor_minor}")
unset(velmora_floor_major)
unset(velmora_floor_minor)
set(VELMORA_TICK_COUNT_IMPORT ${PROJECT_SOURCE_DIR}/src/shared/win32/TickCountImport.cpp)

function(_velmora_floor_targets directory out)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(children DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(child IN LISTS children)
    _velmora_floor_targets(${child} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# True when <target> links velmora_win32_shared, directly or through its libraries: the slot's code lives
# there (a binary without it, the keyboard hook, has no threads runtime to serve).
function(_velmora_links_win32_shared target out)
  set(found FALSE)
  if(target STREQUAL "velmora_win32_shared")
    set(found TRUE)
  elseif(TARGET ${target})
    get_target_property(libraries ${target} LINK_LIBRARIES)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    foreach(library IN LISTS libraries interface)
      if(TARGET "${library}" AND NOT library STREQUAL target)
        _velmora_links_win32_shared(${library} found)
        if(found)
          break()
        endif()
      endif()
    endforeach()
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(velmora_build_for_windows_floor directory)
  get_filename_component(root ${directory} ABSOLUTE)
  _velmora_floor_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(source_dir ${target} SOURCE_DIR)
    get_target_property(type ${target} TYPE)
    # Folders of tests that a product folder adds (the stand-in, benchmarks) keep the defaults.
    string(FIND "${source_dir}/" "${root}/" at)
    if(NOT at EQUAL 0 OR type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    target_compile_definitions(${target} PRIVATE ${VELMORA_FLOOR_DEFINITIONS})
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
      target_link_options(${target} PRIVATE ${VELMORA_FLOOR_LINK_OPTIONS})
      _velmora_links_win32_shared(${target} serves)
      if(NOT serves)
        continue()
      endif()
      target_sources(${target} PRIVATE ${VELMORA_TICK_COUNT_IMPORT})
      # Not part of a unity batch: the slot's object stands alone, so the linker always takes it.
      set_source_files_properties(${VELMORA_TICK_COUNT_IMPORT} TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
