// The extended attributes of an open file, through the system's own calls
// (their signatures differ between Linux and macOS: one small unit each).
// Each returns false with errno set when the call fails; a file system
// without extended attributes lists none.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vostc::relocate {

bool list_xattrs(int fd, std::vector<std::string>& names);
bool get_xattr(int fd, const std::string& name, std::string& value);
bool set_xattr(int fd, const std::string& name, std::string_view value);
bool remove_xattr(int fd, const std::string& name);

// Whether get_xattr failed because the file has no attribute of that name.
bool xattr_missing(int error);

}  // namespace vostc::relocate
