# What the package holds besides the programs: the manual pages, generated
# from the tools' help; the licence, the changelog and the example
# manifests; and the Debian package's own description. `cpack -G DEB` in
# the build directory makes the package of that tree, stripped, installed
# under /usr.

# The first entry of the changelog must be this version: one version
# everywhere.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^vostc \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog begins \"${changelog_top}\", "
    "not an entry for vostc ${PROJECT_VERSION}, the version project() gives")
endif()

# Writes the pages from the help the tools print, so the two cannot drift.
add_executable(vostc-manuals src/manuals/main.cpp)
target_link_libraries(vostc-manuals PRIVATE vostc_make_core vostc_relocate_core)
target_compile_definitions(vostc-manuals PRIVATE VOSTC_VERSION="${PROJECT_VERSION}")

# Debian's policy asks for documents compressed with gzip -9n, which keeps
# no name or time, so the same build makes the same bytes.
find_program(VOSTC_GZIP gzip REQUIRED)
set(man_dir ${CMAKE_BINARY_DIR}/man)
set(manual_pages vostc-make.1 vostc-relocate.1 vostc-manifest.5)
set(compressed)
foreach(page IN LISTS manual_pages)
  list(APPEND compressed ${man_dir}/${page}.gz)
endforeach()
set(changelog_gz ${CMAKE_BINARY_DIR}/doc/changelog.gz)
file(MAKE_DIRECTORY ${man_dir} ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${compressed} ${changelog_gz}
  COMMAND vostc-manuals ${man_dir}
  COMMAND ${VOSTC_GZIP} -9nf ${manual_pages}
  COMMAND ${VOSTC_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
          > ${changelog_gz}
  WORKING_DIRECTORY ${man_dir}
  DEPENDS vostc-manuals ${PROJECT_SOURCE_DIR}/packaging/debian/changelog
  VERBATIM)
add_custom_target(manuals ALL DEPENDS ${compressed} ${changelog_gz})

foreach(page IN LISTS manual_pages)
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${man_dir}/${page}.gz DESTINATION share/man/man${section})
endforeach()
install(FILES ${changelog_gz} ${PROJECT_SOURCE_DIR}/packaging/debian/copyright
        DESTINATION share/doc/vostc)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/manifest/examples/
        DESTINATION share/doc/vostc/examples)
# lintian's overrides, each with its reason.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/lintian-overrides
        DESTINATION share/lintian/overrides RENAME vostc)

# The packager names the maintainer; by default the one Debian's own tools
# (dch, debchange) take from the environment, or else the project's.
if(DEFINED ENV{DEBFULLNAME} AND DEFINED ENV{DEBEMAIL})
  set(maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
else()
  set(maintainer_default "vostc maintainers <vostc@example.org>")
endif()
set(VOSTC_PACKAGE_MAINTAINER "${maintainer_default}" CACHE STRING
    "The Maintainer field of the Debian package: NAME <ADDRESS>")
# The default of earlier versions, which no package may carry.
if(VOSTC_PACKAGE_MAINTAINER STREQUAL "vostc maintainers <vostc@localhost>")
  set(VOSTC_PACKAGE_MAINTAINER "${maintainer_default}" CACHE STRING
      "The Maintainer field of the Debian package: NAME <ADDRESS>" FORCE)
endif()

# The targets, comma-separated, in lines that the description's width
# allows.
set(targets_listed "")
set(line "")
foreach(target IN LISTS VOSTC_TARGETS)
  if(line STREQUAL "")
    set(line "${target}")
  else()
    string(LENGTH "${line}, ${target}," width)
    if(width GREATER 72)
      string(APPEND targets_listed "${line},\n")
      set(line "${target}")
    else()
      string(APPEND line ", ${target}")
    endif()
  endif()
endforeach()
string(APPEND targets_listed "${line}")
set(CPACK_PACKAGE_NAME vostc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "relocatable program launcher, with the tools that make and relocate launchers")
# CPack puts the summary before it, as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "vostc stands in front of the real executable of a packaged program. It
builds the environment that program needs from a manifest written into it,
finds its own location by following symbolic links, substitutes the
install store for a placeholder an installer may not have rewritten, and
replaces itself with the program.
.
vostc-make writes a manifest into a copy of a prebuilt launcher, without a
compiler, for any of the targets the package carries:
${targets_listed}.
vostc-relocate writes the path of the install store into launchers, so
that an installed tree can be moved.")
set(CPACK_PACKAGE_CONTACT "${VOSTC_PACKAGE_MAINTAINER}")
set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The tools' libraries are found by dpkg-shlibdeps (from dpkg-dev); the
# launchers are static and need none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
