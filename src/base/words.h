// Looking at eight bytes at once.
#pragma once

#include <stdint.h>

namespace vostc {

inline constexpr uint64_t kEveryByte = 0x0101010101010101ull;

// The bytes of `word` that are zero, each as its high bit. The lowest bit
// set marks the first zero byte exactly (in memory order on a little-endian
// machine); bits above it may be set by the borrow.
constexpr uint64_t zero_bytes(uint64_t word) {
  return (word - kEveryByte) & ~word & (kEveryByte << 7);
}

// The same, for the bytes of `word` equal to `byte`.
constexpr uint64_t bytes_equal(uint64_t word, unsigned char byte) {
  return zero_bytes(word ^ (kEveryByte * byte));
}

}  // namespace vostc
