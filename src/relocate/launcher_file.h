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
  // Throws ToolError when it cannot.
  static LauncherFile open(const std::string& name,
                           const toolkit::LockWait* lock = nullptr);

  const std::string& name() const { return name_; }
  // Its absolute path with every symbolic link followed.
  const std::string& path() const { return path_; }
  const std::string& bytes() const { return bytes_; }

  // Replaces the file with `bytes`, keeping its owner, group, mode and
  // extended attributes (see StagedFile for how). Throws ToolError on any
  // failure, and the launcher is then exactly as it was.
  void replace(std::string_view bytes);

 private:
  LauncherFile() = default;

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
