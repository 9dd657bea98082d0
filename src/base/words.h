// Looking at eight bytes at once.
#pragma once

#include <stdint.h>
#include <string.h>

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

// The first byte equal to `byte` in [p, limit), or null: a word at a time,
// without the C library's call and alignment steps, for the short texts a
// launch searches.
inline const char* find_byte(const char* p, const char* limit,
                             unsigned char byte) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  if (limit - p >= 8) {
    const uint64_t pattern = kEveryByte * byte;
    for (const char* const last = limit - 8; p <= last; p += 8) {
      uint64_t word;
      memcpy(&word, p, sizeof word);
      if (const uint64_t hit = zero_bytes(word ^ pattern))
        return p + __builtin_ctzll(hit) / 8;
    }
  }
#endif
  for (; p < limit; ++p)
    if (static_cast<unsigned char>(*p) == byte) return p;
  return nullptr;
}

}  // namespace vostc
