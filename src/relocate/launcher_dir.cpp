#include "relocate/launcher_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "region/codec.h"
#include "relocate/launcher_file.h"
#include "toolkit/directory_lock.h"
#include "toolkit/quiet_open.h"
#include "toolkit/temp_name.h"
#include "toolkit/tool_error.h"
#include "toolkit/unique_fd.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

class Dir {
 public:
  explicit Dir(DIR* dir) : dir_(dir) {}
  ~Dir() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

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
  const int fd = open_quietly(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY);
  Dir listing(fd < 0 ? nullptr : ::fdopendir(fd));
  if (fd >= 0 && listing.get() == nullptr) ::close(fd);
  if (listing.get() == nullptr)
    throw ToolError(kFailed, "cannot read directory \"" + dir + "\": " +
                                 std::strerror(errno));
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing.get())) {
    std::string name = entry->d_name;
    struct stat st;
    if (name != "." && name != ".." && name != kLockName &&
        !is_any_leftover_name(name) &&
        ::fstatat(::dirfd(listing.get()), name.c_str(), &st,
                  AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode))
      names.push_back(std::move(name));
    errno = 0;
  }
  if (errno != 0)
    throw ToolError(kFailed, "cannot read directory \"" + dir + "\": " +
                                 std::strerror(errno));
  std::sort(names.begin(), names.end());

  std::string prefix = dir;
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  if (prefix != "/") prefix += '/';
  std::vector<std::string> launchers;
  std::string buffer;
  for (const std::string& name : names)
    if (may_be_launcher(::dirfd(listing.get()), name, prefix + name, buffer))
      launchers.push_back(prefix + name);
  return launchers;
}

}  // namespace vostc::relocate
