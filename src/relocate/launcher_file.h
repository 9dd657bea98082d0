// Reading a launcher executable and replacing it atomically: the only
// system calls of vostc-relocate besides its output.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace vostc::relocate {

struct LauncherFile {
  std::string name;      // as the user gave it, for messages
  std::string path;      // with symbolic links followed: the file replaced
  std::string bytes;
  mode_t mode = 0;       // permission bits, set-ID and sticky bits included
  uid_t owner = 0;
  gid_t group = 0;
};

// Reads the regular file at `name`, following symbolic links. Throws
// ToolError when it cannot.
LauncherFile read_launcher_file(const std::string& name);

// Replaces `file` with `bytes`: a temporary file in the same directory is
// given the launcher's owner and mode, written, synced and renamed over it.
// Throws ToolError on any failure, after removing the temporary file, so
// the launcher is then exactly as it was.
void replace_launcher_file(const LauncherFile& file, std::string_view bytes);

}  // namespace vostc::relocate
