// Opening a file to read it without moving its access time, where the
// system allows (Linux: O_NOATIME, for the file's owner and for root), so
// that a check that only looks leaves no trace of having looked.
#pragma once

#include "system_calls.h"

#include <cerrno>

namespace vostc::toolkit {

#ifdef O_NOATIME
inline constexpr int kNoAccessTime = O_NOATIME;
#else
inline constexpr int kNoAccessTime = 0;  // the system has no such flag
#endif

// openat(at, path, flags | O_CLOEXEC), with kNoAccessTime where the system
// takes it for this file and without it where it does not (EPERM: the
// file is another user's). -1 with errno set on failure.
inline int open_quietly(int at, const char* path, int flags) {
  if (kNoAccessTime != 0) {
    const int fd = ::openat(at, path, flags | O_CLOEXEC | kNoAccessTime);
    if (fd >= 0 || errno != EPERM) return fd;
  }
  return ::openat(at, path, flags | O_CLOEXEC);
}

}  // namespace vostc::toolkit
