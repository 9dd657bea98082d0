// What macOS gives the tools of its own: its record of the running
// executable, and its extended attribute calls.
#include <limits.h>
#include <mach-o/dyld.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "toolkit/system_host.h"

// libSystem's extended attribute calls, declared here as <sys/xattr.h>
// declares them, since a cross compiler may ship the library without the
// header; `position` is for resource forks and `options` for links, both 0.
extern "C" {
ssize_t flistxattr(int fd, char* names, size_t size, int options);
ssize_t fgetxattr(int fd, const char* name, void* value, size_t size,
                  std::uint32_t position, int options);
int fsetxattr(int fd, const char* name, const void* value, size_t size,
              std::uint32_t position, int options);
int fremovexattr(int fd, const char* name, int options);
}

namespace vostc::toolkit {

// macOS gives the path that was executed, links and all, which realpath
// then resolves.
std::string own_path() {
  uint32_t size = 0;
  _NSGetExecutablePath(nullptr, &size);
  std::string executed(size, '\0');
  if (_NSGetExecutablePath(executed.data(), &size) != 0) return {};
  char resolved[PATH_MAX];
  if (::realpath(executed.c_str(), resolved) == nullptr) return {};
  return resolved;
}

ssize_t xattr_list(int fd, char* names, std::size_t size) {
  return ::flistxattr(fd, names, size, 0);
}

ssize_t xattr_get(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size, 0, 0);
}

int xattr_set(int fd, const char* name, const void* value, std::size_t size) {
  return ::fsetxattr(fd, name, value, size, 0, 0);
}

int xattr_remove(int fd, const char* name) { return ::fremovexattr(fd, name, 0); }

bool xattr_missing(int error) { return error == ENOATTR; }

}  // namespace vostc::toolkit
