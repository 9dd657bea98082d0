#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "toolkit/unnamed_file.h"

namespace vostc::toolkit {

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

}  // namespace vostc::toolkit
