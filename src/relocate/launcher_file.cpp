#include "relocate/launcher_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "toolkit/capped_read.h"
#include "toolkit/quiet_open.h"
#include "toolkit/staged_file.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

ToolError read_error(const std::string& name, const std::string& why) {
  return ToolError(kFailed, "cannot read " + quoted(name) + ": " + why);
}

ToolError read_error(const std::string& name) {
  return read_error(name, std::strerror(errno));
}

// Names the launcher and the call that failed, since the temporary file the
// call worked on is gone by the time the user reads the message.
ToolError replace_error(const std::string& name, const std::string& what) {
  return ToolError(kFailed, "cannot replace " + quoted(name) + ": " + what);
}

ToolError too_large(const std::string& name, long long size) {
  return read_error(name, "it is " + std::to_string(size) +
                              " bytes long; no launcher is larger than " +
                              std::to_string(kMaxLauncherSize >> 20) + " MiB");
}

}  // namespace

LauncherFile LauncherFile::open(const std::string& name, const LockWait* lock) {
  const bool to_replace = lock != nullptr;
  LauncherFile file;
  file.name_ = name;
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) == nullptr) throw read_error(name);
  file.path_ = resolved;
  const std::string& path = file.path_;
  const std::size_t slash = path.rfind('/');
  file.dir_ = slash == 0 ? "/" : path.substr(0, slash);
  file.base_ = path.substr(slash + 1);
  if (file.base_.empty()) throw read_error(name, "not a regular file");

  // Everything from here on goes through the directory's descriptor, so a
  // rename of the directory meanwhile cannot send the new file elsewhere.
  file.dir_fd_ = UniqueFd(
      ::open(file.dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (file.dir_fd_.get() < 0 && to_replace)
    throw replace_error(name, "open " + quoted(file.dir_) + ": " +
                                  std::strerror(errno));
  const int at = file.dir_fd_.get() >= 0 ? file.dir_fd_.get() : AT_FDCWD;
  const std::string entry = at == AT_FDCWD ? path : file.base_;
  if (to_replace) {
    try {
      file.lock_ = DirectoryLock(at, file.dir_, *lock);
    } catch (const ToolError& error) {
      throw replace_error(name, error.what());
    }
    remove_leftovers(at, file.base_);
  }

  // Look before opening: opening a FIFO waits for a writer, and opening a
  // device may do something.
  struct stat st;
  if (::fstatat(at, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    throw read_error(name);
  if (!S_ISREG(st.st_mode)) throw read_error(name, "not a regular file");
  if (static_cast<unsigned long long>(st.st_size) > kMaxLauncherSize)
    throw too_large(name, st.st_size);
  UniqueFd fd(open_quietly(at, entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) throw read_error(name);
  // It may have been swapped for something else since the look.
  if (::fstat(fd.get(), &st) != 0) throw read_error(name);
  if (!S_ISREG(st.st_mode)) throw read_error(name, "not a regular file");
  if (static_cast<unsigned long long>(st.st_size) > kMaxLauncherSize)
    throw too_large(name, st.st_size);
  std::optional<std::string> bytes;
  try {
    bytes = read_capped(fd.get(), kMaxLauncherSize,
                        static_cast<std::size_t>(st.st_size));
  } catch (const ToolError& error) {
    throw read_error(name, error.what());
  }
  if (!bytes)
    throw read_error(name, "it grew past " +
                               std::to_string(kMaxLauncherSize >> 20) +
                               " MiB while it was read; no launcher is that large");
  file.bytes_ = std::move(*bytes);
  if (to_replace) {
    try {
      file.attributes_ = read_attributes(fd.get(), st);
    } catch (const ToolError& error) {
      throw read_error(name, error.what());
    }
  }
  return file;
}

void LauncherFile::replace(std::string_view bytes) {
  try {
    write_staged(dir_fd_.get(), dir_, base_, bytes,
                 [this](int fd) { apply_attributes(fd, attributes_); });
  } catch (const ToolError& error) {
    throw replace_error(name_, error.what());
  }
}

}  // namespace vostc::relocate
