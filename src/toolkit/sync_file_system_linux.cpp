// Linux syncs one file system, the one a batch was written to, with
// syncfs, which since 5.8 also reports a write-back that failed.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/staged_file.h"
#include "toolkit/tool_error.h"

namespace vostc::toolkit {

void sync_file_system(int dir_fd, const std::string& dir_name) {
  if (::syncfs(dir_fd) != 0)
    throw ToolError(kFailed, "syncfs \"" + dir_name + "\": " + std::strerror(errno));
}

}  // namespace vostc::toolkit
