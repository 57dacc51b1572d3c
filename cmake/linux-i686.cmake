# The portable core and its unit tests for 32-bit x86 Linux, run under the user-mode emulator: the core's
# 32-bit build (the toolbar's) meets its tests with 32-bit pointers and longs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static: the programs need no 32-bit libraries on the machine, only the emulator.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-i386)
# GoogleTest comes from the distribution's sources, built with this compiler.
set(VELMORA_GTEST_FROM_SOURCE ON)
