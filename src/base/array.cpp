#include "base/array.h"

namespace vostc {

void copy_bytes(char* to, const char* from, size_t n) {
  // Fixed-size moves, which the compiler makes single loads and stores.
  auto move = [to, from](size_t at, auto block) {
    memcpy(&block, from + at, sizeof block);
    memcpy(to + at, &block, sizeof block);
  };
  struct Sixteen {
    uint64_t word[2];
  };
  if (n >= 16) {
    for (size_t at = 0; at + 16 < n; at += 16) move(at, Sixteen{});
    move(n - 16, Sixteen{});
  } else if (n >= 8) {
    move(0, uint64_t{});
    move(n - 8, uint64_t{});
  } else if (n >= 4) {
    move(0, uint32_t{});
    move(n - 4, uint32_t{});
  } else if (n > 0) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  }
}

// Out of line: a launch finishes a dozen texts, and each call site would
// otherwise carry the growth of the array.
Bytes Text::finish() {
  bytes_.push_back('\0');
  bytes_.shrink_to_fit();
  Bytes done(bytes_.data(), bytes_.size() - 1);
  bytes_ = Array<char>();
  return done;
}

}  // namespace vostc
