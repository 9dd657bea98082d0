// Reading a launcher executable and replacing it atomically: the only
// file system work of vostc-relocate besides its output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "relocate/file_attributes.h"
#include "toolkit/directory_lock.h"
#include "toolkit/unique_fd.h"

namespace vostc::relocate {

// No launcher comes near this size (a static one is under 1 MiB), and a
// larger file is refused before it is read.
inline constexpr std::size_t kMaxLauncherSize = 64 << 20;

// A directory whose launchers one run relocates together: opened and
// locked once, as LauncherFile::open locks it for one, what killed runs
// left there removed once, and the file system synced once at the end.
class LockedDirectory {
 public:
  // Takes the directory's lock as `wait` says (toolkit/directory_lock.h)
  // and removes what killed runs of this user left there. Throws ToolError
  // naming `name` when the directory cannot be opened or locked.
  LockedDirectory(const std::string& name, const toolkit::LockWait& wait);

  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }  // links followed
  int fd() const { return fd_.get(); }

  // Puts on disk every launcher replaced here without its own sync.
  // Throws ToolError.
  void sync() const;

 private:
  std::string name_, path_;
  toolkit::UniqueFd fd_;
  toolkit::DirectoryLock lock_;  // let go before fd_ closes
};

class LauncherFile {
 public:
  // Reads the regular file at `name`, following symbolic links, without
  // moving its access time where the system allows. For a run that will
  // replace it (`lock` given), first takes the lock that every such run
  // takes on the launcher's directory (toolkit/directory_lock.h), held
  // until the object goes, so that relocations of one launcher never
  // overlap and each reads what the one before it wrote; and removes what
  // killed runs of this user left there. Refuses, without reading,
  // anything but a regular file and a file larger than kMaxLauncherSize.
  // Throws ToolError when it cannot. `buffer`, if given, is memory to read
  // into.
  static LauncherFile open(const std::string& name,
                           const toolkit::LockWait* lock = nullptr,
                           std::string buffer = {});

  // The regular file `name` (a path whose last component is a file
  // directly in `dir`), read to be replaced under the lock `dir` holds, as
  // open does with its own.
  static LauncherFile open_in(const LockedDirectory& dir, const std::string& name,
                              std::string buffer = {});

  const std::string& name() const { return name_; }
  // Its absolute path with every symbolic link followed.
  const std::string& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }
  // The bytes, taken away as memory for the next launcher to be read into.
  std::string take_bytes() { return std::move(bytes_); }

  // Replaces the file with `bytes`, keeping its owner, group, mode and
  // extended attributes (see StagedFile for how). Throws ToolError on any
  // failure, and the launcher is then exactly as it was. Without `sync`
  // the new file is whole and in place but not yet on disk: the caller
  // syncs its LockedDirectory before it reports success.
  void replace(std::string_view bytes, bool sync = true);

 private:
  LauncherFile() = default;
  // Reads the file `entry` of the directory `at` (a descriptor, or
  // AT_FDCWD with a whole path), and its attributes when `to_replace`.
  void read(int at, const std::string& entry, bool to_replace,
            std::string buffer);

  std::string name_;  // as the user gave it, for messages
  std::string path_;
  std::string dir_;   // with symbolic links followed
  std::string base_;
  toolkit::UniqueFd dir_fd_;
  toolkit::DirectoryLock lock_;  // let go before dir_fd_ closes
  std::string bytes_;
  FileAttributes attributes_;
};

}  // namespace vostc::relocate
