// What Linux gives the tools of its own: its record of the running
// executable, unnamed files, a sync of one file system, and its extended
// attribute calls.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "toolkit/system_host.h"
#include "toolkit/tool_error.h"

namespace vostc::toolkit {

// Linux names the file the kernel executed, links already followed, in
// /proc/self/exe.
std::string own_path() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= self.size() || self[0] != '/')
    return {};
  self.resize(static_cast<std::size_t>(n));
  return self;
}

// Linux syncs one file system, the one a batch was written to, with
// syncfs, which since 5.8 also reports a write-back that failed.
void sync_file_system(int dir_fd, const std::string& dir_name) {
  if (::syncfs(dir_fd) != 0)
    throw ToolError(kFailed, "syncfs \"" + dir_name + "\": " + std::strerror(errno));
}

int open_unnamed_file(int dir_fd) {
  return ::openat(dir_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

bool unnamed_files_unsupported(int error) {
  // Kernels before O_TMPFILE read it as O_DIRECTORY and fail with EISDIR;
  // file systems without it say EOPNOTSUPP.
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

int link_unnamed_file(int fd, int dir_fd, const char* name) {
  // Linking the descriptor itself needs privilege on older kernels; the
  // /proc link to it needs only /proc.
  if (::linkat(fd, "", dir_fd, name, AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return -1;
  char proc_path[48];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, proc_path, dir_fd, name, AT_SYMLINK_FOLLOW);
}

bool unnamed_link_unsupported(int error) {
  return error == ENOENT || error == EPERM || error == EOPNOTSUPP;
}

ssize_t xattr_list(int fd, char* names, std::size_t size) {
  return ::flistxattr(fd, names, size);
}

ssize_t xattr_get(int fd, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(fd, name, value, size);
}

int xattr_set(int fd, const char* name, const void* value, std::size_t size) {
  return ::fsetxattr(fd, name, value, size, 0);
}

int xattr_remove(int fd, const char* name) { return ::fremovexattr(fd, name); }

bool xattr_missing(int error) { return error == ENODATA; }

}  // namespace vostc::toolkit
