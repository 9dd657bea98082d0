# vostc_launcher_flags: what every object of a launcher executable is built
# and linked with.
#
# The launcher's code uses C headers only, so it compiles against musl's
# headers with g++ when given musl's specs file; `-nostdinc++` keeps the C++
# library's headers (configured for glibc) out of reach.
option(VOSTC_MUSL "Link release launchers statically with musl where found" ON)

add_library(vostc_launcher_flags INTERFACE)
target_compile_options(vostc_launcher_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>)

# The check of calls through function pointers lives in the sanitizer's C++
# runtime, which a launcher does not link.
if(VOSTC_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(vostc_launcher_flags INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-fno-sanitize=function>)
endif()

set(VOSTC_LAUNCHER_LIBC "host")
if(VOSTC_STATIC AND VOSTC_MUSL AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND NOT WIN32)
  find_file(VOSTC_MUSL_SPECS musl-gcc.specs
    PATHS /usr/lib/${CMAKE_SYSTEM_PROCESSOR}-linux-musl
          /usr/lib/musl/lib /usr/local/musl/lib
    NO_DEFAULT_PATH)
  if(VOSTC_MUSL_SPECS)
    set(VOSTC_LAUNCHER_LIBC "musl")
  endif()
endif()

if(WIN32)
  # Windows: the system's C library (msvcrt.dll), the compiler's own
  # support code linked in, the wide entry point, the Windows host kind and
  # environment names that compare as Windows compares them.
  # Zero-filled data goes to .data, not .bss, where each object has a
  # section of its own: the arena's first block would take 64 KiB of file.
  target_compile_options(vostc_launcher_flags INTERFACE
    -include ${PROJECT_SOURCE_DIR}/src/base/windows_compat.h
    -fno-data-sections -fno-asynchronous-unwind-tables -fno-unwind-tables)
  target_compile_definitions(vostc_launcher_flags INTERFACE
    VOSTC_ENV_NAMES_FOLD_CASE=1 UNICODE _UNICODE)
  target_link_options(vostc_launcher_flags INTERFACE
    -municode -static -Wl,--gc-sections)
  message(STATUS "vostc launcher: Windows, static, on the system's C library")
elseif(APPLE)
  # macOS: linked with libSystem, as every macOS program must be (the
  # system has no static C library); unused code and data stripped.
  target_compile_options(vostc_launcher_flags INTERFACE
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    -Wframe-larger-than=1024 -Werror=frame-larger-than)
  target_link_options(vostc_launcher_flags INTERFACE -Wl,-dead_strip)
  message(STATUS "vostc launcher: macOS, linked with libSystem")
elseif(VOSTC_LAUNCHER_LIBC STREQUAL "musl")
  # A launcher runs within the stack a small C program needs (a 12 KiB
  # limit leaves it about 3.5 KiB): no function may keep a large buffer
  # there.
  target_compile_options(vostc_launcher_flags INTERFACE
    -specs=${VOSTC_MUSL_SPECS} $<$<COMPILE_LANGUAGE:CXX>:-nostdinc++>
    -fno-asynchronous-unwind-tables -fno-unwind-tables
    -Werror=frame-larger-than=1024)
  target_link_options(vostc_launcher_flags INTERFACE
    -specs=${VOSTC_MUSL_SPECS} -static -Wl,--gc-sections)
  # A launch pays a page fault for each page it touches, and a fault costs
  # more than all the work done on a page. So the image is two segments:
  # one read-execute load from the ELF header to the read-only data and
  # the manifest region (no separate code segment, and no position-
  # independent code, whose tables would need a writable or relocated page
  # of their own), and one page of variables, with the arena's first block
  # after them (launcher_layout.ld). Static musl never write-protects
  # anything after start-up, so a RELRO segment would only take a page.
  target_compile_options(vostc_launcher_flags INTERFACE -fno-pie)
  target_compile_definitions(vostc_launcher_flags INTERFACE VOSTC_ARENA_LAST=1)
  target_link_options(vostc_launcher_flags INTERFACE
    -no-pie -Wl,-z,noseparate-code -Wl,-z,norelro
    -Wl,-T,${PROJECT_SOURCE_DIR}/cmake/launcher_layout.ld)
  message(STATUS "vostc launcher: static, linked with musl (${VOSTC_MUSL_SPECS})")
elseif(VOSTC_STATIC)
  target_link_options(vostc_launcher_flags INTERFACE -static -Wl,--gc-sections)
  message(STATUS "vostc launcher: no musl toolchain found (Debian: musl-tools); "
                 "static, linked with the target's own C library")
else()
  message(STATUS "vostc launcher: dynamic, linked with the target's own C library")
endif()
