#include "make/blank_launcher.h"

#include "make/default_launcher.h"
#include "make/files.h"
#include "toolkit/capped_read.h"
#include "toolkit/launcher_layout.h"
#include "toolkit/tool_error.h"

namespace vostc::make {

using namespace toolkit;

BlankLauncher read_blank_launcher(const std::optional<std::string>& path,
                                  const std::optional<std::string>& target) {
  BlankLauncher blank;
  blank.path = path ? *path : base_launcher(target);
  blank.bytes = read_whole_file(blank.path, toolkit::kMaxLauncherSize);
  // A launcher cut short, or whose region it would not read as written
  // here, would only fail when run.
  blank.region = toolkit::launcher_region(blank.bytes, blank.path);
  blank.windows = toolkit::is_pe(blank.bytes);
  // Nor may a copy be one that macOS would refuse to run.
  if (auto fault = toolkit::launcher_write_fault(blank.bytes, blank.region))
    throw ToolError(kFailed, blank.path + ": " + *fault);
  return blank;
}

void put_manifest(std::string& copy, const BlankLauncher& blank,
                  const std::vector<region::OwnedOperation>& ops) {
  region::Region region;
  region.offset = blank.region.offset;
  region.capacity = blank.region.capacity;
  region.slot_length = region::kPlaceholderLength;
  region.ops = ops;
  try {
    toolkit::write_launcher_region(copy, region);
  } catch (const region::RegionError& error) {
    throw ToolError(kFailed, error.what());
  }
}

}  // namespace vostc::make
