# vostc-make and what it is built from: the manifest region as the tools
# read and write it, and the rows of a manifest file.

# The manifest region in a launcher file, found, decoded and rewritten.
add_library(vostc_region STATIC src/region/codec.cpp src/region/reader.cpp)
target_include_directories(vostc_region PUBLIC ${PROJECT_SOURCE_DIR}/src)

# What both tools share: their errors, the layout check of a launcher file,
# and the one staged write that replaces it, under the directory's lock.
set(vostc_toolkit_sources
  src/toolkit/capped_read.cpp
  src/toolkit/main_guard.cpp
  src/toolkit/option_syntax.cpp
  src/toolkit/directory_lock.cpp
  src/toolkit/digest.cpp
  src/toolkit/code_signature.cpp
  src/toolkit/elf_format.cpp
  src/toolkit/help_page.cpp
  src/toolkit/launcher_layout.cpp
  src/toolkit/macho_format.cpp
  src/toolkit/pe_format.cpp
  src/toolkit/staged_file.cpp
  src/toolkit/temp_name.cpp
)
# Unnamed files where the system has them (Linux), one small unit each.
if(APPLE)
  list(APPEND vostc_toolkit_sources src/toolkit/unnamed_file_other.cpp
                                    src/toolkit/sync_file_system_other.cpp)
else()
  list(APPEND vostc_toolkit_sources src/toolkit/unnamed_file_linux.cpp
                                    src/toolkit/sync_file_system_linux.cpp)
endif()
add_library(vostc_toolkit STATIC ${vostc_toolkit_sources})
target_link_libraries(vostc_toolkit PUBLIC vostc_region vostc_fallback)
# --version of both tools prints the project's version.
target_compile_definitions(vostc_toolkit PRIVATE VOSTC_VERSION="${PROJECT_VERSION}")

# The manifest's vocabulary and its file syntax, which vostc-make reads
# and vostc-relocate --show writes.
add_library(vostc_manifest STATIC
  src/manifest/manifest_file.cpp
  src/manifest/row.cpp
)
target_link_libraries(vostc_manifest PUBLIC vostc_region)

add_library(vostc_make_core STATIC
  src/make/batch.cpp
  src/make/blank_launcher.cpp
  src/make/command.cpp
  src/make/default_launcher.cpp
  src/make/files.cpp
  src/make/help.cpp
  src/make/operations.cpp
  src/make/options.cpp
  src/make/warnings.cpp
)
target_link_libraries(vostc_make_core PUBLIC vostc_toolkit vostc_manifest)
# The target whose base launcher vostc-make copies by default.
include(${CMAKE_CURRENT_LIST_DIR}/VostcTargetName.cmake)
target_compile_definitions(vostc_make_core PRIVATE
  VOSTC_HOST_TARGET="${VOSTC_HOST_TARGET}")
# Where the running vostc-make is, one small unit per platform.
if(APPLE)
  target_sources(vostc_make_core PRIVATE src/make/own_path_macos.cpp)
else()
  target_sources(vostc_make_core PRIVATE src/make/own_path_linux.cpp)
endif()

# vostc_add_tool(NAME MAIN CORE): an installer's tool, built beside vostc.
# It links the system's libraries dynamically, as a distribution's tools
# do: only a launcher, copied into other packages, has to stand alone.
function(vostc_add_tool name main core)
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${core})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(${name} PRIVATE -Wl,--gc-sections)
endfunction()

# Writes a manifest into a copy of a prebuilt launcher; installed in bin/,
# it copies the host's libexec/vostc/<target>/vostc-base unless told
# otherwise.
vostc_add_tool(vostc-make src/make/main.cpp vostc_make_core)
