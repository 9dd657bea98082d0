# The base launchers vostc-make can copy, one per target system, each at
# libexec/vostc/<target>/vostc-base (vostc-base.exe for Windows) in the
# build tree and in an installed tree alike: the host's is this build's
# vostc-base, the others are cross-built as nested projects of the build
# phase, where their cross compilers are found.

include(${CMAKE_CURRENT_LIST_DIR}/VostcTargetName.cmake)

set(vostc_targets_dir ${CMAKE_BINARY_DIR}/libexec/vostc)
set(VOSTC_TARGETS ${VOSTC_HOST_TARGET})

# The host's base launcher, copied where vostc-make looks for it.
add_custom_command(TARGET vostc-base POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:vostc-base>
          ${vostc_targets_dir}/${VOSTC_HOST_TARGET}/$<TARGET_FILE_NAME:vostc-base>
  VERBATIM)
install(TARGETS vostc-base RUNTIME DESTINATION libexec/vostc/${VOSTC_HOST_TARGET})

# Sanitized and fuzz builds test the host's code alone.
if(VOSTC_SANITIZE OR VOSTC_BUILD_FUZZERS)
  set(cross_default OFF)
else()
  set(cross_default ON)
endif()
option(VOSTC_CROSS_LAUNCHERS
  "Cross-build the base launchers of the other targets whose compilers are found"
  ${cross_default})

include(ExternalProject)
# TOOLCHAIN is a file of cmake/, COMPILER the C compiler it names.
function(vostc_cross_launcher target toolchain compiler)
  if(target STREQUAL VOSTC_HOST_TARGET)
    return()
  endif()
  find_program(compiler_path ${compiler} NO_CACHE)
  if(NOT compiler_path)
    message(STATUS "vostc: no ${compiler}, so no base launcher for ${target}")
    return()
  endif()
  # Built on every build of the host (make finds nothing to do when nothing
  # changed), installed stripped by the target's own strip.
  ExternalProject_Add(vostc_base_${target}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/targets/${target}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}
               -DCMAKE_BUILD_TYPE=Release -DVOSTC_BUILD_TESTS=OFF
               -DVOSTC_CROSS_TOOLS=OFF -DVOSTC_MANIFEST=${VOSTC_MANIFEST}
               -DCMAKE_INSTALL_PREFIX=${CMAKE_BINARY_DIR}
    BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target vostc-base
    # Into this build tree, whatever DESTDIR a packaging run has set.
    INSTALL_COMMAND ${CMAKE_COMMAND} -E env --unset=DESTDIR
                    ${CMAKE_COMMAND} --install <BINARY_DIR> --strip
    BUILD_ALWAYS ON
    USES_TERMINAL_BUILD ON)
  set(VOSTC_TARGETS ${VOSTC_TARGETS} ${target} PARENT_SCOPE)
endfunction()

if(VOSTC_CROSS_LAUNCHERS)
  vostc_cross_launcher(linux-aarch64 toolchain-aarch64-linux-gnu.cmake
                       aarch64-linux-gnu-gcc)
  vostc_cross_launcher(windows-x86_64 toolchain-x86_64-w64-mingw32.cmake
                       x86_64-w64-mingw32-gcc-posix)
endif()
message(STATUS "vostc: base launchers for ${VOSTC_TARGETS}")

# Every target's launcher goes into the package as it lies in the build
# tree, the cross-built ones already stripped.
foreach(target IN LISTS VOSTC_TARGETS)
  if(NOT target STREQUAL VOSTC_HOST_TARGET)
    install(DIRECTORY ${vostc_targets_dir}/${target}
            DESTINATION libexec/vostc USE_SOURCE_PERMISSIONS)
  endif()
endforeach()
