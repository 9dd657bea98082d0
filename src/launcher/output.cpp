/*
 * Writes lines and raw bytes straight to a POSIX descriptor with writev and write, repeating each
 * call until every byte has gone. consume moves the two-part vector past the bytes each call
 * wrote.
 */
#include "launcher/output.h"

#include <sys/uio.h>
#include <unistd.h>

#include <errno.h>

#include "base/failure.h"

namespace vostc {

namespace {

// Advances the vector past `n` written bytes.
void consume(iovec*& iov, int& count, size_t n) {
  // Drops each part that was written in full, then trims the next part. Example: with parts of
  // lengths 5 and 1, n=5 drops the first part, while n=3 leaves it at base+3 with length 2.
  while (count > 0 && n >= iov->iov_len) {
    n -= iov->iov_len;
    ++iov;
    --count;
  }
  if (count > 0) {
    iov->iov_base = static_cast<char*>(iov->iov_base) + n;
    iov->iov_len -= n;
  }
}

}  // namespace

void write_line(int fd, Bytes line) {
  char newline = '\n';
  iovec parts[2] = {{const_cast<char*>(line.data()), line.size()},
                    {&newline, 1}};
  iovec* iov = parts;
  int count = 2;
  while (count > 0) {
    ssize_t n = writev(fd, iov, count);
    if (n < 0) {
      // An interrupted call is simply tried again.
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK)
        fail(Failure::sys_blocked_io());
      fail(Failure::sys_error_of_errno(errno));
    }
    consume(iov, count, static_cast<size_t>(n));
  }
}

void write_ignoring_errors(int fd, Bytes bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace vostc
