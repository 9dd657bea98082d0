# Stops a Windows or macOS build with what to do when the build machine's
# vostc-make is missing.
if(NOT EXISTS "${MAKE}")
  message(FATAL_ERROR "vostc is made by the build machine's vostc-make, "
    "which is not at ${MAKE}: build it first (cmake --preset release && "
    "cmake --build --preset release --target vostc-make), or set "
    "VOSTC_HOST_MAKE")
endif()
