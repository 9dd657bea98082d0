// Manifests for the tests. Unit tests build their own: the sample manifest
// (the default launcher's rows, written here) or smaller ones. Only the
// tests about the default launcher read the manifest the build wrote into
// it, through shipped_manifest().
#pragma once

#include <string>
#include <vector>

#include "env/env_map.h"
#include "launcher/launch_manifest.h"

namespace vostc::testing {

// The operations of build/.../vostc, decoded by the launcher's own code.
const LaunchManifest& shipped_manifest();

// The sample manifest of this file: a target and six `set` rows that put
// a package's directories in front of CAML_LD_LIBRARY_PATH, OCAMLPATH,
// MAN_PATH and PATH, set SHELL, and extend PATH with the system's
// directories, every package path beginning with the placeholder.
const LaunchManifest& sample_manifest();

// Its `set` rows, in order.
std::vector<EnvSetting> sample_settings();

// Its target, placeholder run included.
Bytes sample_target();

// The `set` rows and the target of `m`.
std::vector<EnvSetting> settings_of(const LaunchManifest& m);
Bytes target_of(const LaunchManifest& m);

// A manifest of `ops` with the launcher's placeholder and words; the
// operations are copied and live as long as the test binary.
LaunchManifest manifest_of(const std::vector<Operation>& ops);

// A target row and `set` rows, in that order.
std::vector<Operation> target_and_settings(Bytes target,
                                           const std::vector<EnvSetting>& rows);

}  // namespace vostc::testing
