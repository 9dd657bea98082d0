/*
 * Resolves the launcher's path, splits it into directory and base name, and keeps a descriptor of
 * that directory through which the file is looked at, opened, read and later replaced. `open`
 * serves one launcher and takes the directory lock itself when a LockWait is given. `open_in`
 * works under the lock a LockedDirectory already holds and duplicates its descriptor. Both end in
 * `read`, which checks the entry before and after opening it and, for a replacement, records its
 * attributes; `replace` then hands new bytes to write_staged with a callback that gives the staged
 * file those attributes. Every failure is rethrown as a ToolError naming the launcher as the user
 * wrote it.
 */
#include "relocate/launcher_file.h"

#include "system_calls.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "toolkit/capped_read.h"
#include "toolkit/path_split.h"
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

// Takes its reason from errno, so it must be built right after the failing call, before anything
// else can change errno.
ToolError read_error(const std::string& name) {
  return read_error(name, std::strerror(errno));
}

// Names the launcher and the call that failed, since the temporary file the
// call worked on is gone by the time the user reads the message.
ToolError replace_error(const std::string& name, const std::string& what) {
  return ToolError(kFailed, "cannot replace " + quoted(name) + ": " + what);
}

// With kMaxLauncherSize at 64 << 20, the shift by 20 gives 64, so the message says "64 MiB".
ToolError too_large(const std::string& name, long long size) {
  return read_error(name, "it is " + std::to_string(size) +
                              " bytes long; no launcher is larger than " +
                              std::to_string(kMaxLauncherSize >> 20) + " MiB");
}

}  // namespace

LauncherFile LauncherFile::open(const std::string& name, const LockWait* lock,
                                std::string buffer) {
  // Only a run that will replace the file passes a lock, so a null `lock` means a read-only run
  // such as --show or a dry run.
  const bool to_replace = lock != nullptr;
  LauncherFile file;
  file.name_ = name;
  char resolved[PATH_MAX];
  // realpath follows every symbolic link, so dir_ and base_ name where the file really lies and
  // the replacement lands there, not over the link.
  if (::realpath(name.c_str(), resolved) == nullptr) throw read_error(name);
  file.path_ = resolved;
  const std::string& path = file.path_;
  const auto [dir, base] = split_last(path);
  file.dir_ = dir;
  file.base_ = base;
  // An empty base name leaves nothing in the directory to open, so the path is refused as no
  // regular file.
  if (file.base_.empty()) throw read_error(name, "not a regular file");

  // Everything from here on goes through the directory's descriptor, so a
  // rename of the directory meanwhile cannot send the new file elsewhere.
  file.dir_fd_ = UniqueFd(
      ::openat(AT_FDCWD, file.dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Only a replacing run needs the directory's descriptor; a read-only run that cannot open it
  // reads through the whole path instead.
  if (file.dir_fd_.get() < 0 && to_replace)
    throw replace_error(name, "open " + quoted(file.dir_) + ": " +
                                  std::strerror(errno));
  const int at = file.dir_fd_.get() >= 0 ? file.dir_fd_.get() : AT_FDCWD;
  // With no descriptor, fstatat and openat get AT_FDCWD, and the absolute resolved path goes in
  // place of the base name.
  const std::string entry = at == AT_FDCWD ? path : file.base_;
  if (to_replace) {
    try {
      // The lock is taken before reading, so the bytes read are those the previous relocation of
      // this launcher wrote.
      file.lock_ = DirectoryLock(at, file.dir_, *lock);
    } catch (const ToolError& error) {
      throw replace_error(name, error.what());
    }
    // Leftovers are removed only once the lock is held, when no other relocation in this directory
    // can still be using them.
    remove_leftovers(at, file.base_);
  }
  file.read(at, entry, to_replace, std::move(buffer));
  return file;
}

LauncherFile LauncherFile::open_in(const LockedDirectory& dir,
                                   const std::string& name, std::string buffer) {
  LauncherFile file;
  file.name_ = name;
  file.dir_ = dir.path();
  file.base_ = split_last(name).second;
  // Adds a separator only when the directory path lacks one, so a root "/" with base "prog" gives
  // "/prog", not "//prog".
  file.path_ = dir.path();
  if (last_separator(file.path_) + 1 != file.path_.size())
    file.path_ += dir_sep_char(kToolHost);
  file.path_ += file.base_;
  // A descriptor of its own, to write through; the lock stays `dir`'s.
  file.dir_fd_ = UniqueFd(::fcntl(dir.fd(), F_DUPFD_CLOEXEC, 0));
  if (file.dir_fd_.get() < 0)
    throw replace_error(file.name_, "dup: " + std::string(std::strerror(errno)));
  // open_in always reads attributes, since it only serves runs that replace the file.
  file.read(file.dir_fd_.get(), file.base_, true, std::move(buffer));
  return file;
}

void LauncherFile::read(int at, const std::string& entry, bool to_replace,
                        std::string buffer) {
  const std::string& name = name_;
  LauncherFile& file = *this;
  // Look before opening: opening a FIFO waits for a writer, and opening a
  // device may do something.
  struct stat st;
  // AT_SYMLINK_NOFOLLOW: the entry is by now the resolved base name, so a link found here was put
  // there after realpath.
  if (::fstatat(at, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    throw read_error(name);
  if (!S_ISREG(st.st_mode)) throw read_error(name, "not a regular file");
  // st_size is signed; the cast makes the comparison with the size_t cap unsigned.
  if (static_cast<unsigned long long>(st.st_size) > kMaxLauncherSize)
    throw too_large(name, st.st_size);
  UniqueFd fd(open_quietly(at, entry.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW));
  if (fd.get() < 0) throw read_error(name);
  // It may have been swapped for something else since the look.
  if (::fstat(fd.get(), &st) != 0) throw read_error(name);
  if (!S_ISREG(st.st_mode)) throw read_error(name, "not a regular file");
  if (static_cast<unsigned long long>(st.st_size) > kMaxLauncherSize)
    throw too_large(name, st.st_size);
  bool whole;
  try {
    // The fstat size is passed as a guess at how much to read. A false result means the file held
    // more than the cap by the time it was read.
    whole = read_capped_into(fd.get(), kMaxLauncherSize,
                             static_cast<std::size_t>(st.st_size), buffer);
  } catch (const ToolError& error) {
    throw read_error(name, error.what());
  }
  if (!whole)
    throw read_error(name, "it grew past " +
                               std::to_string(kMaxLauncherSize >> 20) +
                               " MiB while it was read; no launcher is that large");
  file.bytes_ = std::move(buffer);
  if (to_replace) {
    try {
      // Attributes come from the same descriptor and status as the bytes, so both describe one
      // file even if the entry is swapped meanwhile.
      file.attributes_ = read_attributes(fd.get(), st);
    } catch (const ToolError& error) {
      throw read_error(name, error.what());
    }
  }
}

void LauncherFile::replace(std::string_view bytes, bool sync) {
  try {
    // write_staged writes through the directory descriptor opened at open, so a rename of the
    // directory since then does not move where the staged file goes.
    write_staged(dir_fd_.get(), dir_, base_, bytes,
                 [this](int fd) { apply_attributes(fd, attributes_); }, sync);
  } catch (const ToolError& error) {
    throw replace_error(name_, error.what());
  }
}

LockedDirectory::LockedDirectory(const std::string& name, const LockWait& wait)
    : name_(name) {
  char resolved[PATH_MAX];
  // The path is resolved once, so path() and the locked directory are the real directory even when
  // `name` goes through links.
  if (::realpath(name.c_str(), resolved) == nullptr)
    throw ToolError(kFailed, "cannot read " + quoted(name) + ": " +
                                 std::strerror(errno));
  path_ = resolved;
  fd_ = UniqueFd(::openat(AT_FDCWD, path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd_.get() < 0)
    throw ToolError(kFailed, "cannot read " + quoted(name) + ": " +
                                 std::strerror(errno));
  try {
    // The lock is taken on the descriptor just opened, so it covers the directory that was
    // resolved and opened, whatever its name now names.
    lock_ = DirectoryLock(fd_.get(), path_, wait);
  } catch (const ToolError& error) {
    throw ToolError(kFailed, "cannot replace the launchers in " + quoted(name) +
                                 ": " + error.what());
  }
  // The lock covers every launcher here, so what a killed run left for
  // any of them goes now, in one look at the directory.
  remove_any_leftovers(fd_.get());
}

void LockedDirectory::sync() const {
  try {
    sync_file_system(fd_.get(), path_);
  } catch (const ToolError& error) {
    // Prefixes the name the user gave, so a failed sync of one of several directories says which.
    throw ToolError(kFailed, name_ + ": " + error.what());
  }
}

}  // namespace vostc::relocate
