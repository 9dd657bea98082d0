# Configures the project in a fresh tree with a bad manifest and builds the
# launcher's manifest: the build must fail and name the file and line.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -P bad_manifest_build.cmake

function(expect_build_failure label text expected)
  set(dir "${WORK_DIR}/${label}")
  file(WRITE "${dir}/bad.manifest" "${text}")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${dir}/build"
            -DVOSTC_BUILD_TESTS=OFF "-DVOSTC_MANIFEST=${dir}/bad.manifest"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${label}: configuring failed:\n${out}${err}")
  endif()
  execute_process(
    COMMAND "${CMAKE_COMMAND}" --build "${dir}/build" --target vostc_core
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(status EQUAL 0)
    message(FATAL_ERROR "${label}: the build succeeded:\n${out}${err}")
  endif()
  string(FIND "${out}${err}" "${dir}/${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR
      "${label}: the build failed without \"${dir}/${expected}\":\n${out}${err}")
  endif()
  message(STATUS "${label}: the build failed with ${dir}/${expected}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
expect_build_failure(template
  "name bad\ntarget @STORE@/bin/x\nset X a/@STORE@\n"
  "bad.manifest:3: error: @STORE@ follows '/'; it must begin a path")
# The configure step reads the name line for the executable's name, and must
# leave a bad one for the build to report.
expect_build_failure(name
  "# a launcher\nname bad/x\ntarget @STORE@/bin/x\n"
  "bad.manifest:2: error: the name \"bad/x\" holds '/'; use letters, digits and . _ + -")
file(REMOVE_RECURSE "${WORK_DIR}")
