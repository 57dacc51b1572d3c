# velmora_type_library(<name> <idl-file>)
#   Compiles <idl-file> with widl into <binary-dir>/generated/<name>.h, <name>_i.c and <name>.tlb, and
#   makes a static library <name>_typelib_ids holding the identifiers (link it to get the header too).
#   A module embeds the .tlb with a resource line: 1 TYPELIB "<binary-dir>/generated/<name>.tlb"; the
#   variable <name>_TLB holds its path, <name>_GENERATED the folder.
find_program(VELMORA_WIDL x86_64-w64-mingw32-widl REQUIRED)  # the i686 toolchain sets its own
set(VELMORA_WIDL_IMPORTS /usr/include/wine/wine/windows CACHE PATH "IDL files that widl imports")
set(VELMORA_WIDL_TLB_PATH /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH "Folder holding stdole2.tlb")

function(velmora_type_library name idl)
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
  file(MAKE_DIRECTORY ${generated})
  get_filename_component(idl_path ${idl} ABSOLUTE)
  add_custom_command(
    OUTPUT ${generated}/${name}.h ${generated}/${name}_i.c ${generated}/${name}.tlb
    COMMAND ${VELMORA_WIDL_ENV} ${VELMORA_WIDL} -I${VELMORA_WIDL_IMPORTS} -L${VELMORA_WIDL_TLB_PATH}
            -h -H ${generated}/${name}.h -u -U ${generated}/${name}_i.c -t -T ${generated}/${name}.tlb
            ${idl_path}
    DEPENDS ${idl_path}
    COMMENT "Compiling ${name}.idl"
    VERBATIM)
  string(TOLOWER ${name} lower)
  add_library(${lower}_typelib_ids STATIC ${generated}/${name}_i.c ${generated}/${name}.h)
  target_include_directories(${lower}_typelib_ids PUBLIC ${generated})
  set(${name}_GENERATED ${generated} PARENT_SCOPE)
  set(${name}_TLB ${generated}/${name}.tlb PARENT_SCOPE)
endfunction()
