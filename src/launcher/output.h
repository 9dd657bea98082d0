// Unbuffered line output straight to a file descriptor.
//
// A line leaves in one writev() of its bytes and the newline, so a reader
// on a pipe sees every line as soon as it is written and there is never
// anything left in a buffer to flush.
#pragma once

#include <string_view>

namespace vostc {

// Writes `line` and a newline to `fd`, retrying on EINTR and partial writes.
// Throws Sys_blocked_io on EAGAIN and Sys_error(strerror) on any other error.
void write_line(int fd, std::string_view line);

// Writes `bytes` to `fd` as far as it goes; errors are ignored. For the
// fatal report, which has nowhere left to report its own failure.
void write_ignoring_errors(int fd, std::string_view bytes);

}  // namespace vostc
