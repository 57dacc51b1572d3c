# What the build would otherwise take from the machine, the folder or the clock goes into no shipped file,
# so that two builds of one commit give the same bytes wherever and whenever they run
# (scripts/check-reproducible.sh compares two).
#   - The compiler writes source and build folders into __FILE__ (assertions) and debug data: both are
#     written as relative names.
#   - The linker stamps each image with the time of the link: the stamp is left at zero (the loader does
#     not read it; nothing of ours binds imports).
# Static libraries are deterministic already (Debian's binutils archive without times and owners), and the
# installer stores no file times (installer/Velmora.nsi).
if(NOT MINGW)
  return()
endif()
add_compile_options(
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
add_link_options(-Wl,--no-insert-timestamp)

# widl stamps each type library with the time it ran, as a number and in local time: it takes the commit's
# time instead (SOURCE_DATE_EPOCH when configured, which scripts/release.sh sets; 0 otherwise), in UTC.
# cmake/TypeLibrary.cmake and the configuration manager's own type library step run widl through this.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(VELMORA_SOURCE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(VELMORA_SOURCE_EPOCH 0)
endif()
set(VELMORA_WIDL_ENV ${CMAKE_COMMAND} -E env WIDL_TIME_OVERRIDE=${VELMORA_SOURCE_EPOCH} TZ=UTC)
