// The extended attributes of an open file, read and written whole through
// the system's calls (toolkit/system_host.h). Each returns false with errno
// set when the call fails; a file system without extended attributes lists
// none, and toolkit::xattr_missing tells a get_xattr that found no
// attribute of that name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vostc::relocate {

bool list_xattrs(int fd, std::vector<std::string>& names);
bool get_xattr(int fd, const std::string& name, std::string& value);
bool set_xattr(int fd, const std::string& name, std::string_view value);
bool remove_xattr(int fd, const std::string& name);

}  // namespace vostc::relocate
