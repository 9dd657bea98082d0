#include "relocate/launcher_dir.h"

#include "system_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "region/codec.h"
#include "relocate/launcher_file.h"
#include "toolkit/directory_lock.h"
#include "toolkit/path_split.h"
#include "toolkit/quiet_open.h"
#include "toolkit/temp_name.h"
#include "toolkit/tool_error.h"
#include "toolkit/unique_fd.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

// A launcher, even a damaged one, which is then refused and reported
// rather than passed over without a word; and so is a file that cannot be
// read, which may be one (set-ID launchers are often 0711). `buffer` is
// memory to read into, which a directory of launchers reuses.
bool may_be_launcher(int dir_fd, const std::string& name, const std::string& path,
                     std::string& buffer) {
  const UniqueFd fd(open_quietly(dir_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) return errno != ENOENT;
  try {
    LauncherFile file = LauncherFile::open(path, nullptr, std::move(buffer));
    buffer = file.take_bytes();
    return region::holds_magic(buffer);
  } catch (const ToolError&) {
    return false;
  }
}

}  // namespace

std::vector<std::string> launchers_in(const std::string& dir) {
  // Read without moving the directory's access time, as --check must.
  const UniqueFd fd(open_quietly(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY));
  std::vector<std::string> names;
  if (fd.get() < 0 || !directory_names(fd.get(), names))
    throw ToolError(kFailed, "cannot read directory \"" + dir + "\": " +
                                 std::strerror(errno));
  std::erase_if(names, [&](const std::string& name) {
    struct stat st;
    return name == kLockName || is_any_leftover_name(name) ||
           ::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
           !S_ISREG(st.st_mode);
  });
  std::sort(names.begin(), names.end());

  std::string prefix = dir;
  // "d/" names "d"; a root keeps the separator that makes it one.
  while (prefix.size() > 1 && last_separator(prefix) == prefix.size() - 1 &&
         split_last(prefix).first.size() < prefix.size())
    prefix.pop_back();
  if (last_separator(prefix) + 1 != prefix.size()) prefix += dir_sep_char(kToolHost);
  std::vector<std::string> launchers;
  std::string buffer;
  for (const std::string& name : names)
    if (may_be_launcher(fd.get(), name, prefix + name, buffer))
      launchers.push_back(prefix + name);
  return launchers;
}

}  // namespace vostc::relocate
