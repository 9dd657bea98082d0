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

// Sixteen bytes, compared all at once (the compiler's vector extension:
// SSE2 on x86-64, NEON on ARM).
typedef unsigned char Block16 __attribute__((vector_size(16)));

inline Block16 load16(const char* p) {
  Block16 block;
  memcpy(&block, p, sizeof block);
  return block;
}

// What comparing two blocks gives: each byte 0xFF where they are equal,
// 0 where not.
using Mask16 = decltype(Block16{} == 0);

// The two halves of a mask, in memory order on a little-endian machine.
inline uint64_t low_half(Mask16 mask) {
  uint64_t half;
  memcpy(&half, &mask, sizeof half);
  return half;
}
inline uint64_t high_half(Mask16 mask) {
  uint64_t half;
  memcpy(&half, reinterpret_cast<const char*>(&mask) + 8, sizeof half);
  return half;
}

// Whether [p, p + n) holds a NUL byte: sixteen bytes a step, the results
// gathered and looked at once at the end, so that the loop is a few
// instructions a step.
inline bool holds_nul(const char* p, size_t n) {
  Mask16 found = {};
  size_t i = 0;
  for (; n - i >= 16; i += 16) found |= load16(p + i) == 0;
  // The last bytes as a block that overlaps the one before it.
  if (i < n && n >= 16) {
    found |= load16(p + n - 16) == 0;
    i = n;
  }
  bool any = (low_half(found) | high_half(found)) != 0;
  for (; i < n; ++i) any |= p[i] == '\0';
  return any;
}

// The first byte equal to `byte` in [p, limit), or null: sixteen bytes and
// then a word at a time, without the C library's call and alignment steps,
// for the short texts a launch searches.
inline const char* find_byte(const char* p, const char* limit,
                             unsigned char byte) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; limit - p >= 16; p += 16) {
    const Mask16 equal = load16(p) == byte;
    const uint64_t low = low_half(equal), high = high_half(equal);
    if ((low | high) == 0) continue;
    return p + (low != 0 ? __builtin_ctzll(low) / 8
                         : 8 + __builtin_ctzll(high) / 8);
  }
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
