// Where the launcher really is, on Windows: the system names the running
// module, and says where a path ends up with every link and junction on it
// followed, as it follows them when it opens the file.
#include <errno.h>
#include <wchar.h>
#include <windows.h>

#include "base/arena.h"
#include "base/utf16.h"
#include "base/failure.h"
#include "base/windows_error.h"
#include "paths/self_location.h"

namespace vostc {

namespace {

const uint16_t* units(const wchar_t* s) {
  return reinterpret_cast<const uint16_t*>(s);
}

// The path the system resolves `path` to, without its prefix \\?\ (and
// becomes \\), or false when the file cannot be opened.
bool final_path(const wchar_t* path, Bytes& out) {
  // No access is asked for, so a file that cannot be read still names its
  // place; directories open only with backup semantics.
  HANDLE file = CreateFileW(path, 0,
                            FILE_SHARE_READ | FILE_SHARE_WRITE |
                                FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD room = MAX_PATH;
  wchar_t* buf = nullptr;
  DWORD n = 0;
  for (;;) {
    buf = arena().allocate_array<wchar_t>(room);
    n = GetFinalPathNameByHandleW(file, buf, room,
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n < room) break;
    room = n + 1;  // the size it needs, its NUL included
  }
  CloseHandle(file);
  if (n == 0) return false;
  const wchar_t* at = buf;
  if (n >= 8 && wcsncmp(buf, L"\\\\?\\UNC\\", 8) == 0) {
    at = buf + 6;
    buf[6] = L'\\';
    n -= 6;
  } else if (n >= 4 && wcsncmp(buf, L"\\\\?\\", 4) == 0) {
    at = buf + 4;
    n -= 4;
  }
  out = utf8_of_utf16(units(at), n);
  return true;
}

}  // namespace

Bytes read_start_cwd() {
  DWORD room = MAX_PATH;
  for (;;) {
    wchar_t* buf = arena().allocate_array<wchar_t>(room);
    const DWORD n = GetCurrentDirectoryW(room, buf);
    if (n == 0) {
      const int number = errno_of_windows_error(GetLastError());
      fail(Failure::sys_error_of_errno(number < 0 ? EIO : number));
    }
    if (n < room) return utf8_of_utf16(units(buf), n);
    room = n;
  }
}

// The system's record is the module's path as it was loaded; the file it
// names is then resolved as the system opens it.
const bool kPlatformExePathIsResolved = true;

bool platform_exe_path(Bytes& path, int& error) {
  // The record is read whole, however long: a cut path names another file.
  DWORD room = MAX_PATH;
  for (;;) {
    wchar_t* buf = arena().allocate_array<wchar_t>(room);
    const DWORD n = GetModuleFileNameW(nullptr, buf, room);
    if (n == 0) {
      const int number = errno_of_windows_error(GetLastError());
      error = number < 0 ? EIO : number;
      return false;
    }
    if (n < room) {
      if (!final_path(buf, path)) path = utf8_of_utf16(units(buf), n);
      return true;
    }
    if (room > 0x8000000) {
      error = ENAMETOOLONG;
      return false;
    }
    room *= 2;
  }
}

Bytes resolve_resolved_path(Bytes p, Bytes cwd, HostKind h) {
  // A path on a share (\\server\share\...) names no drive, and is no less
  // absolute for it.
  const bool on_share = p.size() >= 2 && (p[0] == '\\' || p[0] == '/') &&
                        (p[1] == '\\' || p[1] == '/');
  return is_abs(p, h) || on_share ? p : normalize(concat(cwd, p, h), h);
}

Bytes resolve_path(Bytes p, Bytes cwd, HostKind h) {
  const Bytes path = resolve_resolved_path(p, cwd, h);
  const Utf16 wide = utf16_of_utf8(path);
  Bytes resolved;
  if (final_path(reinterpret_cast<const wchar_t*>(wide.data), resolved))
    return resolved;
  return path;
}

Bytes own_path(Bytes arg0, bool, Bytes cwd, HostKind h) {
  Bytes path;
  int error = 0;
  // The record is already resolved as the system opens the file.
  if (platform_exe_path(path, error)) return resolve_resolved_path(path, cwd, h);
  if (arg0.empty())
    fail(Failure::unix_error(error, "GetModuleFileNameW", arg0));
  return resolve_path(arg0, cwd, h);
}

}  // namespace vostc
