// Linux names the file the kernel executed, links already followed, in
// /proc/self/exe.
#include <unistd.h>

#include "make/own_path.h"

namespace vostc::make {

std::string own_path() {
  std::string self(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= self.size() || self[0] != '/')
    return {};
  self.resize(static_cast<std::size_t>(n));
  return self;
}

}  // namespace vostc::make
