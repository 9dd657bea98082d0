// Linux keeps the running executable's path as the link /proc/self/exe.
#include <errno.h>
#include <unistd.h>

#include "base/arena.h"
#include "paths/self_location.h"

namespace vostc {

// The kernel writes the path of the file it opened, from its own dentries.
const bool kPlatformExePathIsResolved = true;

bool platform_exe_path(Bytes& path, int& error) {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  if (n < 0) {
    error = errno;
    return false;
  }
  if (static_cast<size_t>(n) == sizeof buf) {
    error = ENAMETOOLONG;
    return false;
  }
  path = arena().copy(Bytes(buf, static_cast<size_t>(n)));
  return true;
}

}  // namespace vostc
