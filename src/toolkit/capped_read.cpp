#include "toolkit/capped_read.h"

#include "system_calls.h"

#include <cerrno>
#include <cstring>

#include "toolkit/tool_error.h"

namespace vostc::toolkit {

std::optional<std::string> read_capped(int fd, std::size_t limit,
                                       std::size_t expected) {
  std::string bytes;
  if (!read_capped_into(fd, limit, expected, bytes)) return std::nullopt;
  return bytes;
}

bool read_capped_into(int fd, std::size_t limit, std::size_t expected,
                      std::string& bytes) {
  bytes.clear();
  bytes.reserve(expected < limit ? expected : limit);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(kFailed, std::string("read: ") + std::strerror(errno));
    if (n == 0) return true;
    if (static_cast<std::size_t>(n) > limit - bytes.size()) return false;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace vostc::toolkit
