// Windows names the file a process was started from by its module handle.
#include <windows.h>

#include "make/own_path.h"

namespace vostc::make {

std::string own_path() {
  // The buffer starts at MAX_PATH characters and doubles whenever GetModuleFileNameW fills it
  // completely, since a full buffer may mean the path was cut short.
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
  // The first call measures the UTF-8 length. The length passed excludes any terminator, so none
  // is counted, and a failed conversion yields an empty string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, self.data(), static_cast<int>(self.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, self.data(), static_cast<int>(self.size()), out.data(),
                        size, nullptr, nullptr);
  return out;
}

}  // namespace vostc::make
