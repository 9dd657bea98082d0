# vostc-make and what it is built from: the manifest region as the tools
# read and write it, and the rows of a manifest file.

# The manifest region in a launcher file, found, decoded and rewritten.
add_library(vostc_region STATIC src/region/codec.cpp)
target_include_directories(vostc_region PUBLIC ${PROJECT_SOURCE_DIR}/src)

add_library(vostc_make_core STATIC
  src/manifest/manifest_file.cpp
  src/manifest/row.cpp
  src/make/command.cpp
  src/make/default_launcher.cpp
  src/make/files.cpp
  src/make/operations.cpp
  src/make/options.cpp
)
target_link_libraries(vostc_make_core PUBLIC vostc_region)
# Where the running vostc-make is, one small unit per platform.
if(APPLE)
  target_sources(vostc_make_core PRIVATE src/make/own_path_macos.cpp)
else()
  target_sources(vostc_make_core PRIVATE src/make/own_path_linux.cpp)
endif()

# vostc_add_tool(NAME MAIN CORE): an installer's tool, built beside vostc
# and, in static builds, linked statically like it.
function(vostc_add_tool name main core)
  add_executable(${name} ${main})
  target_link_libraries(${name} PRIVATE ${core})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  if(VOSTC_STATIC)
    target_link_options(${name} PRIVATE -static -Wl,--gc-sections)
  endif()
endfunction()

# Writes a manifest into a copy of a prebuilt launcher; installed in bin/,
# it copies libexec/vostc/vostc unless told otherwise.
vostc_add_tool(vostc-make src/make/main.cpp vostc_make_core)
