// The launcher vostc-make copies, read and checked once, and the copies
// of it that carry a new manifest.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "region/codec.h"

namespace vostc::make {

struct BlankLauncher {
  std::string path;
  std::string bytes;
  region::Region region;  // as found in `bytes`
  bool windows = false;   // a PE file, which runs its target on Windows
};

// Reads the launcher at `path`, or else the base launcher of `target` (the
// host's when none), and checks its region and its layout. Throws
// ToolError (failed) "PATH: WHAT".
BlankLauncher read_blank_launcher(const std::optional<std::string>& path,
                                  const std::optional<std::string>& target);

// Writes into `copy`, a copy of blank.bytes, a region that holds `ops`,
// the placeholder in every slot and no store, whatever the launcher held
// before; only the region's bytes change (and the page hashes of its pages
// in a signed macOS launcher), so one copy serves a whole batch. Throws
// ToolError (failed) when the region cannot hold them.
void put_manifest(std::string& copy, const BlankLauncher& blank,
                  const std::vector<region::OwnedOperation>& ops);

}  // namespace vostc::make
