// macOS reports the running executable's path through _NSGetExecutablePath.
#include <errno.h>
#include <mach-o/dyld.h>

#include "paths/exe_path_query.h"
#include "paths/self_location.h"

namespace vostc {

// The path that was executed, links and all.
const bool kPlatformExePathIsResolved = false;

bool platform_exe_path(Bytes& path, int& error) {
  return exe_path_from_query(_NSGetExecutablePath, path, error);
}

// The C library's getcwd finds a long directory itself, and asks for a
// larger buffer with ERANGE; ENAMETOOLONG is the platform's last word.
bool platform_long_cwd(Bytes&, int& error) {
  error = ENAMETOOLONG;
  return false;
}

}  // namespace vostc
