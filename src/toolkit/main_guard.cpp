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

namespace {

// Memory set aside at the start and given back when memory runs out, so
// that the std::bad_alloc thrown then can itself be allocated: a process
// that starts too short of memory has no emergency reserve for exceptions
// in the C++ runtime either, and a throw without one ends in an abort.
constexpr std::size_t kReserveBytes = 64 * 1024;
void* reserve = nullptr;

void give_back_reserve() {
  std::free(reserve);
  reserve = nullptr;
}

// operator new's handler: the first time memory runs out the reserve goes
// back and the allocation is tried again; after that it fails.
void on_out_of_memory() {
  if (reserve == nullptr) throw std::bad_alloc();
  give_back_reserve();
}

void report_out_of_memory(const char* tool) {
  // Nothing here may allocate.
  std::fputs(tool, stderr);
  std::fputs(": out of memory\n", stderr);
}

}  // namespace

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
  reserve = std::malloc(kReserveBytes);
  if (reserve == nullptr) {
    report_out_of_memory(tool);
    return 1;
  }
  std::set_new_handler(on_out_of_memory);
  prepare_tool_process();
  // The launcher's own units that the tools apply end their failures here;
  // with what the tools give them, the only one they can meet is memory
  // running out.
  failure_handler = [](const Failure& failure) {
    if (failure.kind == FailureKind::Out_of_memory) {
      give_back_reserve();
      throw std::bad_alloc();
    }
    std::abort();
  };
  int status;
  try {
    const std::vector<std::string> given = tool_arguments(argc, argv);
    const std::vector<std::string_view> args(given.begin(), given.end());
    status = command(args);
  } catch (const std::bad_alloc&) {
    report_out_of_memory(tool);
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
