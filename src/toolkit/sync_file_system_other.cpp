// Without syncfs, sync() puts every file system on disk; the directory's
// own fsync then reports what it can.
#include "system_calls.h"

#include <cerrno>
#include <cstring>

#include "toolkit/staged_file.h"
#include "toolkit/tool_error.h"

namespace vostc::toolkit {

void sync_file_system(int dir_fd, const std::string& dir_name) {
  ::sync();
  if (::fsync(dir_fd) != 0)
    throw ToolError(kFailed, "fsync \"" + dir_name + "\": " + std::strerror(errno));
}

}  // namespace vostc::toolkit
