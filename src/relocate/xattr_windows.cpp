// Windows keeps no extended attributes of the POSIX kind: a file lists
// none, and a replaced launcher takes its directory's access rules, as
// any new file there does.
#include <cerrno>

#include "relocate/xattr.h"

namespace vostc::relocate {

bool list_xattrs(int, std::vector<std::string>& names) {
  names.clear();
  return true;
}

bool get_xattr(int, const std::string&, std::string&) {
  errno = ENODATA;
  return false;
}

bool set_xattr(int, const std::string&, std::string_view) {
  errno = ENOTSUP;
  return false;
}

bool remove_xattr(int, const std::string&) {
  errno = ENOTSUP;
  return false;
}

bool xattr_missing(int error) { return error == ENODATA; }

}  // namespace vostc::relocate
