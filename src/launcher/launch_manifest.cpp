#include "launcher/launch_manifest.h"

#include <stddef.h>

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
template <size_t N>
Bytes stored(const char (&bytes)[N]) {
  const char* p = bytes;
  __asm__("" : "+r"(p));
  return {p, N - 1};
}

// One more than the rows, so that a manifest without settings has an array.
EnvSetting settings[kEnvSettingCount + 1];
LaunchManifest manifest;
bool filled = false;

}  // namespace

const LaunchManifest& launch_manifest() {
  if (filled) return manifest;
  // Only vostc-relocate reads the slot record, in the file; naming it here
  // keeps the linker from discarding it as unused.
  __asm__("" : : "r"(kSlotRecord));
  stored_env_settings(settings, [](const auto& bytes) { return stored(bytes); });
  manifest = {stored(kPlaceholderPrefix), stored(kTargetTemplate),
              Slice<EnvSetting>(settings, kEnvSettingCount), "----where",
              "----env"};
  filled = true;
  return manifest;
}

}  // namespace vostc
