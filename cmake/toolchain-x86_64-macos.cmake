# Cross build for macOS on Intel with Zig; see VostcZigMacos.cmake.
#   cmake --preset macos-x86_64 && cmake --build --preset macos-x86_64
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(VOSTC_ZIG_TARGET x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/VostcZigMacos.cmake)
