#include "toolkit/main_guard.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/failure.h"
#include "toolkit/system_host.h"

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
  prepare_tool_process();
  // The launcher's own units that the tools apply end their failures here;
  // with what the tools give them, the only one they can meet is memory
  // running out.
  failure_handler = [](const Failure& failure) {
    if (failure.kind == FailureKind::Out_of_memory) throw std::bad_alloc();
    std::abort();
  };
  int status;
  try {
    const std::vector<std::string> given = tool_arguments(argc, argv);
    const std::vector<std::string_view> args(given.begin(), given.end());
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
