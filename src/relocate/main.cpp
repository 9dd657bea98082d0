#include <csignal>
#include <string_view>
#include <vector>

#include "relocate/command.h"

int main(int argc, char** argv) {
  // A write past the file size limit then fails with EFBIG, and the
  // temporary file is removed, instead of the process being killed midway.
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vostc::relocate::run_command(args);
}
