# Cross build of the launcher for 64-bit ARM Linux with Debian's cross
# compilers (packages gcc-aarch64-linux-gnu, g++-aarch64-linux-gnu), which
# bring their own C library under /usr/aarch64-linux-gnu. Only the launcher
# is built this way; the host's vostc-make and vostc-relocate write its
# manifest and its store, as they do for a launcher of the host.
#   cmake --preset aarch64 && cmake --build --preset aarch64
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Headers and libraries come from the target's tree only; programs that run
# during the build are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
