// What Windows gives the tools: its kind, its arguments in UTF-8, its
// record of the running executable, and no extended attributes.
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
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

// Windows names the file a process was started from by its module handle.
std::string own_path() {
  std::wstring self(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return {};
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    self.resize(self.size() * 2);
  }
  const int size = WideCharToMultiByte(CP_UTF8, 0, self.data(), static_cast<int>(self.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, self.data(), static_cast<int>(self.size()), out.data(),
                        size, nullptr, nullptr);
  return out;
}

// Windows keeps no extended attributes of the POSIX kind: a file lists
// none, and a replaced launcher takes its directory's access rules, as
// any new file there does.
ssize_t xattr_list(int, char*, std::size_t) { return 0; }

ssize_t xattr_get(int, const char*, void*, std::size_t) {
  errno = ENODATA;
  return -1;
}

int xattr_set(int, const char*, const void*, std::size_t) {
  errno = ENOTSUP;
  return -1;
}

int xattr_remove(int, const char*) {
  errno = ENOTSUP;
  return -1;
}

bool xattr_missing(int error) { return error == ENODATA; }

}  // namespace vostc::toolkit
