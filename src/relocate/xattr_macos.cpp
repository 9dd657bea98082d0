/*
 * Implements the same four operations on macOS by calling libSystem's f*xattr functions directly,
 * with position and options always 0. It also adds xattr_missing, which tells ENOATTR, the error
 * for a name the file lacks, from get_xattr's other failures.
 */
#include <sys/types.h>

#include <cerrno>
#include <cstdint>

#include "relocate/xattr.h"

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

namespace vostc::relocate {

bool list_xattrs(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string buffer;
  for (;;) {
    // This call passes no buffer and only measures the list; the second call fills a buffer of
    // that size.
    ssize_t size = ::flistxattr(fd, nullptr, 0, 0);
    if (size < 0) return errno == ENOTSUP;
    buffer.resize(static_cast<std::size_t>(size));
    ssize_t n = size == 0 ? 0 : ::flistxattr(fd, buffer.data(), buffer.size(), 0);
    // ERANGE here means the list grew between the two calls, so it is measured again rather than
    // failing.
    if (n < 0 && errno == ERANGE) continue;  // one was added meanwhile
    if (n < 0) return false;
    // The list may shrink meanwhile, so the buffer is cut to what the second call wrote.
    buffer.resize(static_cast<std::size_t>(n));
    break;
  }
  // The buffer "a\0bc\0" yields the names "a" and "bc".
  for (std::size_t at = 0; at < buffer.size();) {
    std::size_t end = buffer.find('\0', at);
    if (end == std::string::npos) end = buffer.size();
    if (end > at) names.push_back(buffer.substr(at, end - at));
    at = end + 1;
  }
  return true;
}

bool get_xattr(int fd, const std::string& name, std::string& value) {
  for (;;) {
    ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0, 0, 0);
    // Returns false with errno as fgetxattr left it, so xattr_missing can tell a missing name
    // (ENOATTR) from other failures.
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    // A zero-length value skips the second call.
    ssize_t n = size == 0 ? 0
                          : ::fgetxattr(fd, name.c_str(), value.data(),
                                        value.size(), 0, 0);
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return false;
    value.resize(static_cast<std::size_t>(n));
    return true;
  }
}

// Position 0 writes the whole value.
bool set_xattr(int fd, const std::string& name, std::string_view value) {
  return ::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0, 0) == 0;
}

bool remove_xattr(int fd, const std::string& name) {
  return ::fremovexattr(fd, name.c_str(), 0) == 0;
}

bool xattr_missing(int error) { return error == ENOATTR; }

}  // namespace vostc::relocate
