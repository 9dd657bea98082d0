// The system calls of vostc-make: one read of each input, one atomic write
// of the output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/directory_lock.h"

namespace vostc::make {

// The whole of the regular file at `path`, refused once it is found
// larger than `limit` bytes, before more is read. Throws ToolError
// (refused) "PATH: cannot read: REASON".
std::string read_whole_file(const std::string& path, std::size_t limit);

// No launcher comes near this size (a static one is under 1 MiB).
inline constexpr std::size_t kMaxLauncher = 64 << 20;
// Nor does any manifest that a launcher's region can hold.
inline constexpr std::size_t kMaxManifest = 1 << 20;

// Puts `bytes` at `path` as an executable of mode 0755 in one step, under
// the directory's lock (waiting as `wait` says), through the toolkit's
// staged write (toolkit/staged_file.h), so that no name ever shows a
// partial launcher. On failure `path` is left as it was; throws ToolError
// (refused) "PATH: cannot write: REASON".
void write_executable(const std::string& path, std::string_view bytes,
                      const toolkit::LockWait& wait);

// Whether `name` is one the tools give their own files in a directory (its
// lock, their new files): no launcher may take it.
bool is_tools_own_name(std::string_view name);

// False only when `path` surely names nothing: it, or a directory on the
// way, does not exist. A path that cannot be looked at counts as there.
bool path_exists(const std::string& path);

// Gives the file open at `fd` mode 0755 exactly, whatever the umask: the
// last step of every launcher vostc-make writes. Throws ToolError.
void make_executable(int fd);

// The directory part of `path` and its last name: "a/b" => {"a", "b"},
// "b" => {".", "b"}, "/b" => {"/", "b"}.
std::pair<std::string, std::string> split_path(const std::string& path);

}  // namespace vostc::make
