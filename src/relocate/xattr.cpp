/*
 * Reads and writes an open file's extended attributes through the toolkit's xattr_* calls. Each
 * read sizes its buffer with a first call that passes no buffer, then fills the buffer with a
 * second call, and measures again if the data grew between the two.
 */
#include "relocate/xattr.h"

#include "system_calls.h"

#include <cerrno>

namespace vostc::relocate {

using namespace toolkit;

bool list_xattrs(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string buffer;
  for (;;) {
    ssize_t size = xattr_list(fd, nullptr, 0);
    // ENOTSUP means the file system keeps no extended attributes, which is reported as success
    // with no names.
    if (size < 0) return errno == ENOTSUP;
    buffer.resize(static_cast<std::size_t>(size));
    ssize_t n = size == 0 ? 0 : xattr_list(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == ERANGE) continue;  // one was added meanwhile
    if (n < 0) return false;
    // The list may shrink between the calls, so the buffer is cut to what was written.
    buffer.resize(static_cast<std::size_t>(n));
    break;
  }
  // The list is a run of NUL-ended names; empty pieces are skipped, and a last name without its
  // NUL is still taken.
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
    ssize_t size = xattr_get(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    // A zero-length value needs no second call.
    ssize_t n = size == 0 ? 0
                          : xattr_get(fd, name.c_str(), value.data(), value.size());
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return false;
    value.resize(static_cast<std::size_t>(n));
    return true;
  }
}

bool set_xattr(int fd, const std::string& name, std::string_view value) {
  return xattr_set(fd, name.c_str(), value.data(), value.size()) == 0;
}

bool remove_xattr(int fd, const std::string& name) {
  return xattr_remove(fd, name.c_str()) == 0;
}

}  // namespace vostc::relocate
