#include "relocate/file_attributes.h"

#include "system_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/tool_error.h"
#include "relocate/xattr.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

ToolError call_error(const std::string& call) {
  return ToolError(kFailed, call + ": " + std::strerror(errno));
}

std::string octal(mode_t mode) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
  return text;
}

bool wanted(const FileAttributes& want, const std::string& name) {
  return std::any_of(want.xattrs.begin(), want.xattrs.end(),
                     [&](const auto& x) { return x.first == name; });
}

}  // namespace

FileAttributes read_attributes(int fd, const struct stat& st) {
  FileAttributes a;
  a.mode = st.st_mode & 07777;
  a.owner = st.st_uid;
  a.group = st.st_gid;
  std::vector<std::string> names;
  if (!list_xattrs(fd, names)) throw call_error("flistxattr");
  for (const std::string& name : names) {
    std::string value;
    if (get_xattr(fd, name, value)) {
      a.xattrs.emplace_back(name, std::move(value));
    } else if (!xattr_missing(errno)) {
      throw call_error("fgetxattr " + name);
    }
  }
  return a;
}

void apply_attributes(int fd, const FileAttributes& want) {
  struct stat st;
  if (::fstat(fd, &st) != 0) throw call_error("fstat");
  if ((st.st_uid != want.owner || st.st_gid != want.group) &&
      ::fchown(fd, want.owner, want.group) != 0)
    throw ToolError(kFailed, "it belongs to user " + std::to_string(want.owner) +
                                 " and group " + std::to_string(want.group) +
                                 ", which only root can give its replacement "
                                 "(fchown: " + std::strerror(errno) + ")");
  // What the new file got from its directory and the launcher lacks, such
  // as a default ACL, would change who may run it. A label the system puts
  // on every file may not be removable, and is the system's to choose.
  std::vector<std::string> present;
  if (list_xattrs(fd, present))
    for (const std::string& name : present)
      if (!wanted(want, name)) (void)remove_xattr(fd, name);
  for (const auto& [name, value] : want.xattrs) {
    if (set_xattr(fd, name, value)) continue;
    const int error = errno;
    std::string now;
    if (get_xattr(fd, name, now) && now == value) continue;
    throw ToolError(kFailed, "its extended attribute \"" + name +
                                 "\" cannot be copied (fsetxattr: " +
                                 std::strerror(error) + ")");
  }
  if (::fchmod(fd, want.mode) != 0) throw call_error("fchmod");
  // The system may quietly drop a set-group-ID bit it does not allow.
  if (::fstat(fd, &st) != 0) throw call_error("fstat");
  if ((st.st_mode & 07777) != want.mode || st.st_uid != want.owner ||
      st.st_gid != want.group)
    throw ToolError(kFailed, "its mode " + octal(want.mode) +
                                 " cannot be kept (its replacement got " +
                                 octal(st.st_mode & 07777) + ")");
}

}  // namespace vostc::relocate
