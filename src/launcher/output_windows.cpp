// Line output straight to the standard handles on Windows: the bytes as
// they are (no carriage return added, nothing converted), each line in one
// WriteFile of its bytes and the newline.
#include <errno.h>
#include <windows.h>

#include "base/arena.h"
#include "base/failure.h"
#include "launcher/output.h"
#include "base/windows_error.h"

namespace vostc {

namespace {

HANDLE handle_of(int fd) {
  return GetStdHandle(fd == 2   ? STD_ERROR_HANDLE
                      : fd == 0 ? STD_INPUT_HANDLE
                                : STD_OUTPUT_HANDLE);
}

// Writes all of `bytes`, or returns the error code that stopped it.
DWORD write_all(HANDLE h, const char* p, size_t n) {
  while (n > 0) {
    const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD written = 0;
    if (!WriteFile(h, p, chunk, &written, nullptr)) return GetLastError();
    p += written;
    n -= written;
  }
  return 0;
}

}  // namespace

void write_line(int fd, Bytes line) {
  // One buffer, so that the line and its newline leave in one call.
  char small[1024];
  char* buf = line.size() < sizeof small
                  ? small
                  : arena().allocate_array<char>(line.size() + 1);
  memcpy(buf, line.data(), line.size());
  buf[line.size()] = '\n';
  const DWORD error = write_all(handle_of(fd), buf, line.size() + 1);
  if (error == 0) return;
  const int number = errno_of_windows_error(error);
  fail(Failure::sys_error_of_errno(number < 0 ? EIO : number));
}

void write_ignoring_errors(int fd, Bytes bytes) {
  write_all(handle_of(fd), bytes.data(), bytes.size());
}

}  // namespace vostc
