// Linux keeps the running executable's path as the link /proc/self/exe.
#include <errno.h>
#include <unistd.h>

#include "base/arena.h"
#include "paths/self_location.h"

namespace vostc {

// The kernel writes the path of the file it opened, from its own dentries.
const bool kPlatformExePathIsResolved = true;

bool platform_exe_path(Bytes& path, int& error) {
  // In the arena rather than on the stack, which a launcher keeps small.
  constexpr size_t kSize = 4096;
  char* const buf = arena().allocate_array<char>(kSize);
  ssize_t n = readlink("/proc/self/exe", buf, kSize);
  if (n < 0) {
    error = errno;
    return false;
  }
  if (static_cast<size_t>(n) == kSize) {
    error = ENAMETOOLONG;
    return false;
  }
  buf[n] = '\0';
  path = Bytes(buf, static_cast<size_t>(n));
  return true;
}

}  // namespace vostc
