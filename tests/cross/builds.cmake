# The launcher cross-built for aarch64 and for Windows are the build's own
# (cmake/VostcTargets.cmake, one build of each target); here are the small
# Windows programs and wine prefix of the Windows test, made by the build
# in parallel with the rest, so that the cross tests only run them. Where
# a cross compiler is missing nothing is built here, and the test says what
# to install.
set(VOSTC_CROSS_AARCH64_BASE "")
if(linux-aarch64 IN_LIST VOSTC_TARGETS)
  set(VOSTC_CROSS_AARCH64_BASE ${CMAKE_BINARY_DIR}/targets/linux-aarch64/vostc-base)
endif()

set(VOSTC_CROSS_WINDOWS_BUILD "")
set(VOSTC_CROSS_WINDOWS_TOOLS "")
find_program(VOSTC_MINGW_GCC x86_64-w64-mingw32-gcc-posix)
if(windows-x86_64 IN_LIST VOSTC_TARGETS AND VOSTC_MINGW_GCC)
  set(VOSTC_CROSS_WINDOWS_BUILD ${CMAKE_BINARY_DIR}/targets/windows-x86_64)
  # Its zip of the tools (cmake/VostcTargets.cmake), the tools the Windows
  # tools' test runs.
  set(VOSTC_CROSS_WINDOWS_ZIP
      ${VOSTC_CROSS_WINDOWS_BUILD}/vostc-${PROJECT_VERSION}-windows-x86_64.zip)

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
