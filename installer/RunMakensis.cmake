# Runs makensis with the arguments after "--", adding the 32-bit toolbar when the i686 build has made it:
# that file belongs to another build folder, so whether it is there is known only now.
#   cmake -DMAKENSIS=<makensis> -DTOOLBAR32=<Osprybar.dll of the i686 build> -DSIGN_SCRIPT=<sign-file.sh>
#         -DOUTFILE=<installer> -P RunMakensis.cmake -- <args>
set(arguments "")
set(collect OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(collect)
    list(APPEND arguments "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(collect ON)
  endif()
endforeach()
if(TOOLBAR32 STREQUAL "")
  # A 32-bit installer: its toolbar is the native one.
elseif(EXISTS "${TOOLBAR32}")
  list(INSERT arguments 0 "-DVELMORA_OSPRYBAR32=${TOOLBAR32}")
else()
  message(STATUS "No 32-bit toolbar at ${TOOLBAR32}: the installer leaves it out")
endif()
# Signed when a certificate is given (scripts/sign-file.sh reads it, and its password, from the environment).
get_filename_component(setup_name "${OUTFILE}" NAME)
if(NOT "$ENV{VELMORA_SIGN_PKCS12}" STREQUAL "")
  list(INSERT arguments 0 "-DVELMORA_SIGN=${SIGN_SCRIPT}")
  message(STATUS "${setup_name}: signed, with its uninstaller")
else()
  message(STATUS "${setup_name}: unsigned (no certificate given: VELMORA_SIGN_PKCS12)")
endif()
# The script appends the name of every file it packs to the list: it starts empty.
foreach(argument IN LISTS arguments)
  if(argument MATCHES "^-DVELMORA_FILE_LIST=(.*)$")
    file(REMOVE "${CMAKE_MATCH_1}")
  endif()
endforeach()
execute_process(COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 ${arguments} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "makensis failed (${result})")
endif()
