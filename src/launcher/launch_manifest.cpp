#include "launcher/launch_manifest.h"

#include <array>
#include <cstddef>

namespace vostc {

namespace {

// Each stored string is one complete array, placeholder run included, so an
// installer finds every run in place in the executable. They are never
// pieced together at run time.
const char kPlaceholderPrefix[] =
    "______________________________________________________________________________________";
const char kTargetTemplate[] =
    "______________________________________________________________________________________"
    "/i/vost-ecbbc26e/bin/vostc.exe";
const char kCamlLdLibraryPath[] =
    "______________________________________________________________________________________"
    "/i/vost-ecbbc26e/stublibs:"
    "______________________________________________________________________________________"
    "/i/vost-ecbbc26e/lib/stublibs:$CAML_LD_LIBRARY_PATH";
const char kOcamlPath[] =
    "______________________________________________________________________________________"
    "/i/vost-ecbbc26e/lib:$OCAMLPATH";
const char kManPath[] =
    "______________________________________________________________________________________"
    "/i/vost-ecbbc26e/man:$MAN_PATH";
const char kPath[] =
    "______________________________________________________________________________________"
    "/i/vost-ecbbc26e/bin:$PATH";
const char kShell[] = "env -i /bin/bash --norc --noprofile";
const char kSystemPath[] = "$PATH:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

// The stored bytes may have been changed after the build, so the compiler
// must not fold what it knows of them: the empty asm hides where the
// pointer came from and every byte is read from the executable's data.
template <std::size_t N>
std::string_view stored(const char (&bytes)[N]) {
  const char* p = bytes;
  __asm__("" : "+r"(p));
  return {p, N - 1};
}

}  // namespace

const LaunchManifest& launch_manifest() {
  static const std::array<EnvSetting, 6> settings = {{
      {"CAML_LD_LIBRARY_PATH", stored(kCamlLdLibraryPath)},
      {"OCAMLPATH", stored(kOcamlPath)},
      {"MAN_PATH", stored(kManPath)},
      {"PATH", stored(kPath)},
      {"SHELL", stored(kShell)},
      {"PATH", stored(kSystemPath)},
  }};
  static const LaunchManifest manifest = {
      stored(kPlaceholderPrefix), stored(kTargetTemplate), settings,
      "----where", "----env"};
  return manifest;
}

}  // namespace vostc
