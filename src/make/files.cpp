#include "make/files.h"

#include "system_calls.h"

#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <optional>

#include "toolkit/capped_read.h"
#include "toolkit/path_split.h"
#include "toolkit/staged_file.h"
#include "toolkit/temp_name.h"
#include "toolkit/tool_error.h"
#include "toolkit/unique_fd.h"

namespace vostc::make {

using namespace toolkit;

namespace {

[[noreturn]] void fail(const std::string& path, const char* what, int error) {
  throw ToolError(kFailed, path + ": " + what + ": " + std::strerror(error));
}

}  // namespace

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
  // Not blocking, so that a FIFO without a writer is refused below rather
  // than waited on; reads of a regular file do not block either way.
  toolkit::UniqueFd fd(::openat(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) fail(path, "cannot read", errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail(path, "cannot read", errno);
  if (!S_ISREG(st.st_mode))
    throw ToolError(kFailed, path + ": cannot read: not a regular file");
  const std::string too_large =
      path + ": cannot read: larger than " +
      (limit >= (1 << 20) ? std::to_string(limit >> 20) + " MiB"
                          : std::to_string(limit) + " bytes") +
      ", which no " + (limit == kMaxManifest ? "manifest" : "launcher") +
      " comes near";
  if (static_cast<std::uint64_t>(st.st_size) > limit)
    throw ToolError(kFailed, too_large);
  std::optional<std::string> bytes;
  try {
    bytes = toolkit::read_capped(fd.get(), limit, static_cast<std::size_t>(st.st_size));
  } catch (const toolkit::ToolError& error) {
    throw ToolError(kFailed, path + ": cannot read: " + error.what());
  }
  if (!bytes) throw ToolError(kFailed, too_large);
  return std::move(*bytes);
}

std::pair<std::string, std::string> split_path(const std::string& path) {
  const auto [dir, name] = toolkit::split_last(path);
  if (dir.empty() && name.size() == path.size()) return {".", path};
  return {std::string(dir), std::string(name)};
}

bool is_tools_own_name(std::string_view name) {
  return name == toolkit::kLockName || toolkit::is_any_leftover_name(name);
}

void write_executable(const std::string& path, std::string_view bytes,
                      const toolkit::LockWait& wait) {
  const auto [dir, base] = split_path(path);
  if (base.empty() || base == "." || base == "..")
    throw ToolError(kFailed, path + ": cannot write: not a file name");
  if (is_tools_own_name(base))
    throw ToolError(kFailed, path + ": cannot write: \"" + base +
                                  "\" is a name the tools give their own files "
                                  "there; name the launcher otherwise");
  toolkit::UniqueFd dir_fd(::openat(AT_FDCWD, dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() < 0) fail(path, "cannot write", errno);
  // Under the lock every run of either tool takes on the directory, so
  // that no relocation of the directory meanwhile takes the new file for a
  // launcher, and what killed runs left is removed.
  try {
    const toolkit::DirectoryLock lock(dir_fd.get(), dir, wait);
    toolkit::remove_leftovers(dir_fd.get(), base);
    toolkit::write_staged(dir_fd.get(), dir, base, bytes, make_executable);
  } catch (const toolkit::ToolError& error) {
    throw ToolError(kFailed, path + ": cannot write: " + error.what());
  }
}

}  // namespace vostc::make
