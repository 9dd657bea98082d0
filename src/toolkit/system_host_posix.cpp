#include <cerrno>
#include <csignal>

#include "system_calls.h"
#include "toolkit/quiet_open.h"
#include "toolkit/system_host.h"

namespace vostc::toolkit {

const HostKind kToolHost = HostKind::Posix;

bool directory_names(int dir_fd, std::vector<std::string>& names) {
  names.clear();
  // The listing owns the descriptor it reads: a new one of the directory,
  // opened without moving its access time, as --check must.
  const int fd = open_quietly(dir_fd, ".", O_RDONLY | O_DIRECTORY);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  const int error = errno;
  ::closedir(dir);
  errno = error;
  return error == 0;
}

std::vector<std::string> tool_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void prepare_tool_process() {
  // A standard descriptor closed at start would be the next one a file is
  // opened on. Holding it open read-only on /dev/null keeps the launcher's
  // files off it, and a message written there still fails, as it should.
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) (void)::open("/dev/null", O_RDONLY);
  // A write past the file size limit then fails with EFBIG, and the
  // temporary file is removed, instead of the process being killed midway.
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace vostc::toolkit
