// The file system calls of vostc-make but its directory's lock and staged
// writes (make/batch.h): a read of each input, and what it asks of names.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vostc::make {

// The whole of the regular file at `path`, refused once it is found
// larger than `limit` bytes, before more is read. Throws ToolError
// (refused) "PATH: cannot read: REASON".
std::string read_whole_file(const std::string& path, std::size_t limit);

// No manifest that a launcher's region can hold comes near this size.
inline constexpr std::size_t kMaxManifest = 1 << 20;

// Whether `name` is one the tools give their own files in a directory (its
// lock, their new files): no launcher may take it.
bool is_tools_own_name(std::string_view name);

// False only when `path` surely names nothing: it, or a directory on the
// way, does not exist. A path that cannot be looked at counts as there.
bool path_exists(const std::string& path);

// Gives the file open at `fd` mode 0755 exactly, whatever the umask: the
// last step of every launcher vostc-make writes. Throws ToolError.
void make_executable(int fd);

}  // namespace vostc::make
