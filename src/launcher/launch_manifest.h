// The launcher's compiled-in configuration.
//
// Every package path stored here begins with a run of 86 '_' bytes that an
// installer overwrites in place, inside the built executable, with the path
// of the install store. Where that never happened, the run is replaced at
// run time by a root found beside the launcher itself (see env/fallback.h).
#pragma once

#include "base/bytes.h"
#include "base/slice.h"

namespace vostc {

struct EnvSetting {
  Bytes name;
  Bytes value;  // may hold $NAME references
};

struct LaunchManifest {
  Bytes placeholderPrefix;  // only its length is ever used
  Bytes targetTemplate;
  Slice<EnvSetting> envSettings;  // applied in this order
  Bytes whereOption;
  Bytes envOption;
};

inline constexpr Bytes nameValueSeparator = "=";
inline constexpr Bytes parentDirWord = "..";
inline constexpr Bytes storeDirName = "3";

// The manifest as it stands in this executable's data, placeholder runs
// rewritten or not.
const LaunchManifest& launch_manifest();

}  // namespace vostc
