// The manifest the build wrote into the vostc executable, read back from
// the file: the test binary's own region is empty, as vostc-base's is.
#pragma once

#include <string>
#include <vector>

#include "env/env_map.h"
#include "launcher/launch_manifest.h"

namespace vostc::testing {

// The operations of build/.../vostc, decoded by the launcher's own code.
const LaunchManifest& default_manifest();

// Its `set` rows, in order.
std::vector<EnvSetting> default_settings();

// Its target, placeholder run included.
Bytes default_target();

// A manifest of `ops` with the launcher's placeholder and words; the
// operations are copied and live as long as the test binary.
LaunchManifest manifest_of(const std::vector<Operation>& ops);

// A target row and `set` rows, in that order.
std::vector<Operation> target_and_settings(Bytes target,
                                           const std::vector<EnvSetting>& rows);

}  // namespace vostc::testing
