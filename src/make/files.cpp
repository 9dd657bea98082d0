#include "make/files.h"

#include "system_calls.h"

#include <cerrno>
#include <cstring>

#include "toolkit/capped_read.h"
#include "toolkit/directory_lock.h"
#include "toolkit/staged_file.h"
#include "toolkit/temp_name.h"
#include "toolkit/tool_error.h"

namespace vostc::make {

using namespace toolkit;

void make_executable(int fd) {
  // fchmod is not subject to the umask, so the launcher gets 0755 exactly.
  if (::fchmod(fd, 0755) != 0)
    throw ToolError(kFailed, std::string("fchmod: ") + std::strerror(errno));
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::fstatat(AT_FDCWD, path.c_str(), &st, 0) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

std::string read_whole_file(const std::string& path, std::size_t limit) {
  std::string bytes;
  try {
    read_file(AT_FDCWD, path, limit, true, bytes);
  } catch (const FileReadError& error) {
    if (error.kind() != FileReadError::kTooLarge && error.kind() != FileReadError::kGrew)
      throw ToolError(kFailed, path + ": cannot read: " + error.what());
    throw ToolError(kFailed,
                    path + ": cannot read: larger than " +
                        (limit >= (1 << 20) ? std::to_string(limit >> 20) + " MiB"
                                            : std::to_string(limit) + " bytes") +
                        ", which no " + (limit == kMaxManifest ? "manifest" : "launcher") +
                        " comes near");
  }
  return bytes;
}

bool is_tools_own_name(std::string_view name) {
  return name == toolkit::kLockName || toolkit::is_any_leftover_name(name);
}

}  // namespace vostc::make
