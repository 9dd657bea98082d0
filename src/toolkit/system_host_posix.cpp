#include <cerrno>
#include <csignal>

#include "system_calls.h"
#include "toolkit/system_host.h"

namespace vostc::toolkit {

const HostKind kToolHost = HostKind::Posix;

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
