# Cross build for macOS on Apple silicon with Zig; see VostcZigMacos.cmake.
#   cmake --preset macos-arm64 && cmake --build --preset macos-arm64
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(VOSTC_ZIG_TARGET aarch64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/VostcZigMacos.cmake)
