// Unbuffered line output straight to a file descriptor.
//
// A line leaves in one writev() of its bytes and the newline, so a reader
// on a pipe sees every line as soon as it is written and there is never
// anything left in a buffer to flush.
#pragma once

#include "base/bytes.h"

namespace vostc {

// Writes `line` and a newline to `fd`, retrying on EINTR and partial writes.
// Fails with Sys_blocked_io on EAGAIN and Sys_error(strerror) on any other
// error.
void write_line(int fd, Bytes line);

// Writes `bytes` to `fd` as far as it goes; errors are ignored. For the
// fatal report, which has nowhere left to report its own failure.
void write_ignoring_errors(int fd, Bytes bytes);

}  // namespace vostc
