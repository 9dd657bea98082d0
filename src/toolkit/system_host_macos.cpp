// macOS gives the path that was executed, links and all, which realpath
// then resolves.
#include <limits.h>
#include <mach-o/dyld.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "make/own_path.h"

namespace vostc::make {

std::string own_path() {
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string executed(size, '\0');
  if (_NSGetExecutablePath(executed.data(), &size) != 0) return {};
  char resolved[PATH_MAX];
  if (::realpath(executed.c_str(), resolved) == nullptr) return {};
  return resolved;
}

}  // namespace vostc::make
