// What a system without Linux's unnamed files and per-file-system sync
// does instead (macOS, Windows): every staged file is named, and sync()
// puts every file system on disk, the directory's own fsync then
// reporting what it can.
#include "system_calls.h"

#include <cerrno>
#include <cstring>

#include "toolkit/system_host.h"
#include "toolkit/tool_error.h"

namespace vostc::toolkit {

void sync_file_system(int dir_fd, const std::string& dir_name) {
  ::sync();
  if (::fsync(dir_fd) != 0)
    throw ToolError(kFailed, "fsync \"" + dir_name + "\": " + std::strerror(errno));
}

int open_unnamed_file(int) {
  errno = EOPNOTSUPP;
  return -1;
}

bool unnamed_files_unsupported(int error) { return error == EOPNOTSUPP; }

int link_unnamed_file(int, int, const char*) {
  errno = EOPNOTSUPP;
  return -1;
}

bool unnamed_link_unsupported(int error) { return error == EOPNOTSUPP; }

}  // namespace vostc::toolkit
