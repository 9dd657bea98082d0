#include "toolkit/main_guard.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/failure.h"

namespace vostc::toolkit {

bool emit(std::FILE* stream, std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size())
    return false;
  return std::fflush(stream) == 0;
}

bool print(const char* tool, std::string_view text) {
  if (emit(stdout, text)) return true;
  const int error = errno;
  emit(stderr, std::string(tool) + ": cannot write to standard output: " +
                   std::strerror(error) + "\n");
  return false;
}

int guarded_main(const char* tool, int argc, char** argv, Command command) {
  // A standard descriptor closed at start would be the next one a file is
  // opened on. Holding it open read-only on /dev/null keeps the launcher's
  // files off it, and a message written there still fails, as it should.
  for (int fd = 0; fd <= 2; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) (void)open("/dev/null", O_RDONLY);
  // A write past the file size limit then fails with EFBIG, and the
  // temporary file is removed, instead of the process being killed midway.
  std::signal(SIGXFSZ, SIG_IGN);
  // The launcher's own units that the tools apply end their failures here;
  // with what the tools give them, the only one they can meet is memory
  // running out.
  failure_handler = [](const Failure& failure) {
    if (failure.kind == FailureKind::Out_of_memory) throw std::bad_alloc();
    std::abort();
  };
  int status;
  try {
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    status = command(args);
  } catch (const std::bad_alloc&) {
    // Nothing here may allocate.
    std::fputs(tool, stderr);
    std::fputs(": out of memory\n", stderr);
    return 1;
  }
  if (std::fclose(stdout) != 0 && status == 0) {
    std::fputs(tool, stderr);
    std::fputs(": cannot write to standard output\n", stderr);
    status = 1;
  }
  return status;
}

}  // namespace vostc::toolkit
