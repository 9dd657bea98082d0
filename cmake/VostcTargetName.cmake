# The target this build makes launchers for, as vostc-make --for and
# --list-targets spell it.

# vostc_target_name(OUT SYSTEM PROCESSOR): the name of a target, as
# --for and --list-targets spell it: "linux-x86_64", "windows-x86_64".
function(vostc_target_name out system processor)
  string(TOLOWER "${system}" os)
  if(os STREQUAL "darwin")
    set(os macos)
  endif()
  string(TOLOWER "${processor}" arch)
  if(arch STREQUAL "amd64")
    set(arch x86_64)
  endif()
  set(${out} "${os}-${arch}" PARENT_SCOPE)
endfunction()

vostc_target_name(VOSTC_HOST_TARGET "${CMAKE_SYSTEM_NAME}" "${CMAKE_SYSTEM_PROCESSOR}")
