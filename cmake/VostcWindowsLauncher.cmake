# vostc.exe: the Windows launcher with the default manifest, written into
# it by the build machine's vostc-make (from the release build unless
# VOSTC_HOST_MAKE names another), once it is linked.
set(VOSTC_HOST_MAKE "${PROJECT_SOURCE_DIR}/build/release/vostc-make" CACHE
    FILEPATH "The build machine's vostc-make, which makes vostc.exe")
add_executable(vostc ${vostc_main})
target_link_libraries(vostc PRIVATE vostc_launcher_runtime)
set_target_properties(vostc PROPERTIES
  LINKER_LANGUAGE C RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  LINK_DEPENDS "${VOSTC_MANIFEST}")
add_custom_command(TARGET vostc POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DMAKE=${VOSTC_HOST_MAKE} -P
          ${PROJECT_SOURCE_DIR}/cmake/check_host_make.cmake
  COMMAND ${VOSTC_HOST_MAKE} --launcher $<TARGET_FILE:vostc>
          -o $<TARGET_FILE:vostc> "${VOSTC_MANIFEST}"
  VERBATIM)
