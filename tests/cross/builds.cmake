# The launcher cross-built for aarch64 and for Windows, and the small
# Windows programs and wine prefix of the Windows test: made by the build,
# in parallel with the rest, so that the cross tests only run them. Each
# launcher is a nested build of this source tree with its toolchain, kept
# between builds so that only what changed is built again. Where a cross compiler is
# missing nothing is built here, and the test says what to install.
include(ExternalProject)

set(VOSTC_CROSS_AARCH64_BASE "")
find_program(VOSTC_AARCH64_GXX aarch64-linux-gnu-g++)
if(VOSTC_AARCH64_GXX)
  set(aarch64_build ${CMAKE_CURRENT_BINARY_DIR}/cross_aarch64/build)
  ExternalProject_Add(vostc_cross_aarch64
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    PREFIX ${CMAKE_CURRENT_BINARY_DIR}/cross_aarch64/steps
    BINARY_DIR ${aarch64_build}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-aarch64-linux-gnu.cmake
      -DCMAKE_BUILD_TYPE=Release -DVOSTC_BUILD_TESTS=OFF
    INSTALL_COMMAND ""
    # The nested build decides what changed; asking it costs a moment.
    BUILD_ALWAYS ON)
  set(VOSTC_CROSS_AARCH64_BASE ${aarch64_build}/vostc-base)
endif()

set(VOSTC_CROSS_WINDOWS_BUILD "")
set(VOSTC_CROSS_WINDOWS_TOOLS "")
find_program(VOSTC_MINGW_GCC x86_64-w64-mingw32-gcc-posix)
find_program(VOSTC_MINGW_GXX x86_64-w64-mingw32-g++-posix)
if(VOSTC_MINGW_GCC AND VOSTC_MINGW_GXX)
  set(windows_build ${CMAKE_CURRENT_BINARY_DIR}/cross_windows/build)
  # vostc.exe is made with this build's vostc-make, as a packager would.
  ExternalProject_Add(vostc_cross_windows
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    PREFIX ${CMAKE_CURRENT_BINARY_DIR}/cross_windows/steps
    BINARY_DIR ${windows_build}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchain-x86_64-w64-mingw32.cmake
      -DCMAKE_BUILD_TYPE=Release -DVOSTC_BUILD_TESTS=OFF
      -DVOSTC_HOST_MAKE=$<TARGET_FILE:vostc-make>
    DEPENDS vostc-make
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  # Its zip of the tools, the test's tools on Windows.
  ExternalProject_Add_Step(vostc_cross_windows zip
    COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target package
    DEPENDEES build
    ALWAYS ON)
  set(VOSTC_CROSS_WINDOWS_BUILD ${windows_build})
  set(VOSTC_CROSS_WINDOWS_ZIP
      ${windows_build}/vostc-${PROJECT_VERSION}-windows-x86_64.zip)

  # A probe that prints its arguments, environment block and working
  # directory, and a starter that runs a command line with an environment
  # block of its choosing and records the whole exit code.
  set(VOSTC_CROSS_WINDOWS_TOOLS ${CMAKE_CURRENT_BINARY_DIR}/cross_windows/tools)
  set(programs "")
  foreach(program probe spawn)
    set(exe ${VOSTC_CROSS_WINDOWS_TOOLS}/${program}.exe)
    add_custom_command(OUTPUT ${exe}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VOSTC_CROSS_WINDOWS_TOOLS}
      COMMAND ${VOSTC_MINGW_GCC} -O2 -municode -static -o ${exe}
              ${CMAKE_CURRENT_SOURCE_DIR}/windows/${program}.c
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/windows/${program}.c
      VERBATIM)
    list(APPEND programs ${exe})
  endforeach()

  # The wine prefix the test runs in (the test's own WINEPREFIX), made by
  # the build where wine is installed.
  find_program(VOSTC_WINE NAMES wine64 wine PATHS /usr/lib/wine)
  if(VOSTC_WINE)
    set(prefix ${CMAKE_CURRENT_BINARY_DIR}/cross_windows/prefix)
    add_custom_command(OUTPUT ${prefix}/.made
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/cross/wine_prefix.sh ${VOSTC_WINE}
              ${prefix} ${VOSTC_CROSS_WINDOWS_TOOLS}/probe.exe
      DEPENDS ${VOSTC_CROSS_WINDOWS_TOOLS}/probe.exe
              ${CMAKE_CURRENT_SOURCE_DIR}/cross/wine_prefix.sh
      VERBATIM)
    list(APPEND programs ${prefix}/.made)
  endif()
  add_custom_target(vostc_windows_test_programs ALL DEPENDS ${programs})
endif()
