// The launcher's compiled-in configuration.
//
// Every package path stored here begins with a run of 86 '_' bytes that an
// installer overwrites in place, inside the built executable, with the path
// of the install store. Where that never happened, the run is replaced at
// run time by a root found beside the launcher itself (see env/fallback.h).
#pragma once

#include <span>
#include <string_view>

namespace vostc {

struct EnvSetting {
  std::string_view name;
  std::string_view value;  // may hold $NAME references
};

struct LaunchManifest {
  std::string_view placeholderPrefix;  // only its length is ever used
  std::string_view targetTemplate;
  std::span<const EnvSetting> envSettings;  // applied in this order
  std::string_view whereOption;
  std::string_view envOption;
};

inline constexpr std::string_view nameValueSeparator = "=";
inline constexpr std::string_view parentDirWord = "..";
inline constexpr std::string_view storeDirName = "3";

// The manifest as it stands in this executable's data, placeholder runs
// rewritten or not.
const LaunchManifest& launch_manifest();

}  // namespace vostc
