#include "launcher/launch_manifest.h"

#include <array>
#include <cstddef>

namespace vostc {

namespace {

// Each stored string is one complete array, placeholder run included, so an
// installer finds every run in place in the executable. They are never
// pieced together at run time. The build generates them from the manifest
// file it was configured with (see manifest/manifest_file.h).
#include "launch_manifest_data.inc"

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
  // Only vostc-relocate reads the slot record, in the file; naming it here
  // keeps the linker from discarding it as unused.
  __asm__("" : : "r"(kSlotRecord));
  static const auto settings = stored_env_settings(
      [](const auto& bytes) { return stored(bytes); });
  static const LaunchManifest manifest = {
      stored(kPlaceholderPrefix), stored(kTargetTemplate), settings,
      "----where", "----env"};
  return manifest;
}

}  // namespace vostc
