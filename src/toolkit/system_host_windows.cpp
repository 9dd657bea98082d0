#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "system_calls.h"
#include "toolkit/system_host.h"

namespace vostc::toolkit {

const HostKind kToolHost = HostKind::Windows;

std::vector<std::string> tool_arguments(int, char**) {
  // The C library's arguments are in the ANSI code page, which cannot
  // hold every name; the command line is UTF-16.
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> args;
  for (int i = 1; wide != nullptr && i < n; ++i) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    if (size > 0)
      WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), size, nullptr, nullptr);
    arg.pop_back();
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  return args;
}

void prepare_tool_process() {
  // The bytes a tool prints are the same on every system: a manifest that
  // --show prints reads back on any of them.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace vostc::toolkit
