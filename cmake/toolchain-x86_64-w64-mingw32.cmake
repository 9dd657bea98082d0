# Cross build of the launcher and the tools for 64-bit Windows with
# Debian's mingw-w64 cross compilers (packages gcc-mingw-w64-x86-64-posix
# and g++-mingw-w64-x86-64-posix). The build machine's vostc-make writes
# the manifest of vostc.exe; the tools built here are for the Windows
# machine an installer relocates on, and `cpack` zips them with the
# launcher (cmake/VostcWindowsZip.cmake).
#   cmake --preset windows && cmake --build --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
