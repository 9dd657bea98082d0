// macOS reports the running executable's path through _NSGetExecutablePath:
// a first buffer of 256 bytes, then one retry with the size it asks for.
#include <errno.h>
#include <mach-o/dyld.h>
#include <stdint.h>

#include "base/arena.h"
#include "paths/self_location.h"

namespace vostc {

// The path that was executed, links and all.
const bool kPlatformExePathIsResolved = false;

bool platform_exe_path(Bytes& path, int& error) {
  char small[256];
  uint32_t size = sizeof small;
  if (_NSGetExecutablePath(small, &size) == 0) {
    path = arena().copy(Bytes(small));
    return true;
  }
  // The retry writes straight into the arena, where the path then stays.
  char* big = arena().allocate_array<char>(size);
  if (_NSGetExecutablePath(big, &size) == 0) {
    path = Bytes(big);
    return true;
  }
  error = ENOENT;
  return false;
}

// The C library's getcwd finds a long directory itself, and asks for a
// larger buffer with ERANGE; ENAMETOOLONG is the platform's last word.
bool platform_long_cwd(Bytes&, int& error) {
  error = ENAMETOOLONG;
  return false;
}

}  // namespace vostc
