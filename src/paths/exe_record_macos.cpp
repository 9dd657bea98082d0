// macOS reports the running executable's path through _NSGetExecutablePath:
// a first buffer of 256 bytes, then one retry with the size it asks for.
#include <mach-o/dyld.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "paths/self_location.h"

namespace vostc {

// The path that was executed, links and all.
const bool kPlatformExePathIsResolved = false;

bool platform_exe_path(std::string& path, int& error) {
  char small[256];
  uint32_t size = sizeof small;
  if (_NSGetExecutablePath(small, &size) == 0) {
    path = small;
    return true;
  }
  std::string big(size, '\0');
  if (_NSGetExecutablePath(big.data(), &size) == 0) {
    path = big.c_str();
    return true;
  }
  error = ENOENT;
  return false;
}

}  // namespace vostc
