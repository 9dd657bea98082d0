# vostc_add_launcher(TARGET CORE MANIFEST)
#
# A launcher executable built from the manifest file MANIFEST (see
# manifest/vostc.manifest for its format) and named as the manifest says.
# vostc-manifest turns the manifest into the launcher's stored strings at
# build time and fails the build, naming the file and line, on a mistake in
# it. CORE is the launcher's manifest for tests to link against the host's
# libraries: an object library, so that its objects come before
# vostc_runtime, which calls them. The executable compiles the same
# manifest with the launcher's own flags (cmake/VostcLauncherToolchain.cmake).
function(vostc_add_launcher target core manifest)
  cmake_path(ABSOLUTE_PATH manifest BASE_DIRECTORY "${PROJECT_SOURCE_DIR}"
             NORMALIZE)
  if(NOT EXISTS "${manifest}" OR IS_DIRECTORY "${manifest}")
    message(FATAL_ERROR "${manifest}: no such manifest file")
  endif()
  # The executable's name must be known now; the rest of the file is read
  # by vostc-manifest alone. A missing, repeated or malformed name line is
  # left for it to report with its line number.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${manifest}")
  file(STRINGS "${manifest}" name_lines REGEX "^name ")
  set(name "${target}")
  list(LENGTH name_lines name_count)
  if(name_count EQUAL 1)
    string(SUBSTRING "${name_lines}" 5 -1 word)
    if(word MATCHES "^[A-Za-z0-9][A-Za-z0-9._+-]*$")
      set(name "${word}")
    endif()
  endif()

  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_generated")
  set(data "${dir}/launch_manifest_data.inc")
  add_custom_command(
    OUTPUT "${data}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND vostc-manifest --name "${name}" "${manifest}" "${data}"
    DEPENDS vostc-manifest "${manifest}"
    COMMENT "Generating the stored strings of ${name} from ${manifest}"
    VERBATIM)
  add_library(${core} OBJECT
    "${PROJECT_SOURCE_DIR}/src/launcher/launch_manifest.cpp" "${data}")
  target_include_directories(${core} PRIVATE "${dir}")
  target_link_libraries(${core} PUBLIC vostc_runtime)

  add_executable(${target} "${PROJECT_SOURCE_DIR}/src/main.cpp"
    "${PROJECT_SOURCE_DIR}/src/launcher/launch_manifest.cpp" "${data}")
  target_include_directories(${target} PRIVATE "${dir}")
  target_link_libraries(${target} PRIVATE vostc_launcher_runtime)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME "${name}"
                                             LINKER_LANGUAGE C)
endfunction()
