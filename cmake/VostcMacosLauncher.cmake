# vostc for macOS: vostc-base with the default manifest, written into it by
# the build machine's vostc-make (from the release build unless
# VOSTC_HOST_MAKE names another), which re-signs it.
set(VOSTC_HOST_MAKE "${PROJECT_SOURCE_DIR}/build/release/vostc-make" CACHE
    FILEPATH "The build machine's vostc-make, which makes vostc")
# A missing vostc-make is check_host_make's to explain, not make's.
set(host_make_dependency "")
if(EXISTS "${VOSTC_HOST_MAKE}")
  set(host_make_dependency "${VOSTC_HOST_MAKE}")
endif()
add_custom_command(OUTPUT ${VOSTC_LAUNCHER}
  COMMAND ${CMAKE_COMMAND} -DMAKE=${VOSTC_HOST_MAKE} -P
          ${PROJECT_SOURCE_DIR}/cmake/check_host_make.cmake
  COMMAND ${VOSTC_HOST_MAKE} --launcher $<TARGET_FILE:vostc-base>
          -o ${VOSTC_LAUNCHER} "${VOSTC_MANIFEST}"
  DEPENDS vostc-base "${VOSTC_MANIFEST}" ${host_make_dependency}
  VERBATIM)
