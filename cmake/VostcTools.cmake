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
  src/toolkit/path_split.cpp
  src/toolkit/pe_format.cpp
  src/toolkit/staged_file.cpp
  src/toolkit/temp_name.cpp
)
# The system the tools run on (vostc_system, which CMakeLists.txt sets):
# its POSIX calls, declared by the system_calls.h of src/toolkit/posix/ or,
# on Windows, of src/toolkit/windows/, which system_calls_windows.cpp gives
# their Windows meaning; and what else they need of it
# (toolkit/system_host.h), in the system's own unit
# (system_host_<system>.cpp) with what it shares with others, and the
# system libraries they call.
set(tool_system_libraries "")
if(vostc_system STREQUAL "windows")
  set(tool_calls windows)
  list(APPEND vostc_toolkit_sources src/toolkit/system_calls_windows.cpp
                                    src/toolkit/system_host_generic.cpp)
  set(tool_system_libraries ntdll shell32)
elseif(vostc_system STREQUAL "macos")
  set(tool_calls posix)
  list(APPEND vostc_toolkit_sources src/toolkit/system_host_posix.cpp
                                    src/toolkit/system_host_generic.cpp)
else()
  set(tool_calls posix)
  list(APPEND vostc_toolkit_sources src/toolkit/system_host_posix.cpp)
endif()
list(APPEND vostc_toolkit_sources src/toolkit/system_host_${vostc_system}.cpp)
add_library(vostc_toolkit STATIC ${vostc_toolkit_sources})
target_include_directories(vostc_toolkit PUBLIC
  ${PROJECT_SOURCE_DIR}/src/toolkit/${tool_calls})
target_link_libraries(vostc_toolkit PUBLIC vostc_region vostc_fallback
                                           ${tool_system_libraries})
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

# vostc_add_tool(NAME MAIN CORE): an installer's tool, built beside vostc.
# It links the system's libraries dynamically, as a distribution's tools
# do: only a launcher, copied into other packages, has to stand alone.
function(vostc_add_tool name main core)
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${core})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  target_link_options(${name} PRIVATE -Wl,--gc-sections)
  # A Windows system has no C++ runtime of mingw-w64 to link against: the
  # tools carry theirs, and need only the system's DLLs.
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
endfunction()

# Writes a manifest into a copy of a prebuilt launcher; installed in bin/,
# it copies the host's libexec/vostc/<target>/vostc-base unless told
# otherwise.
vostc_add_tool(vostc-make src/make/main.cpp vostc_make_core)

# The installer's tool: writes its store's path into a launcher's slots.
set(vostc_relocate_sources
  src/relocate/command.cpp
  src/relocate/file_attributes.cpp
  src/relocate/launcher_dir.cpp
  src/relocate/launcher_file.cpp
  src/relocate/manifest_text.cpp
  src/relocate/options.cpp
  src/relocate/quoted_bytes.cpp
  src/relocate/relocation.cpp
  src/relocate/slots.cpp
  src/relocate/store_path.cpp
  src/relocate/tree_check.cpp
  src/relocate/windows_store.cpp
  src/relocate/xattr.cpp
)
add_library(vostc_relocate_core STATIC ${vostc_relocate_sources})
target_link_libraries(vostc_relocate_core PUBLIC vostc_toolkit vostc_manifest
                                                 vostc_fallback)
vostc_add_tool(vostc-relocate src/relocate/main.cpp vostc_relocate_core)

# Each library of the tools compiles as a few units of several files, which
# pay once for the standard headers that all of them include.
set_target_properties(vostc_region vostc_toolkit vostc_manifest vostc_make_core
                      vostc_relocate_core PROPERTIES UNITY_BUILD ON)
