/*
 * Computes the keyed hash: a state seeded from the key and four constants absorbs eight-byte
 * little-endian words, then one word holding the tail bytes and the length, and four finishing
 * rounds fold the state into one word.
 */
#include "env/sip_hash.h"

#include <cstddef>

namespace vostc {

namespace {

// Every rotation here is by 13 to 32 bits, so neither shift reaches 64.
std::uint64_t rotate_left(std::uint64_t x, int bits) {
  return (x << bits) | (x >> (64 - bits));
}

// `count` bytes from `p`, least significant first.
std::uint64_t little_endian(const char* p, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return value;
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotate_left(v1, 13);
    v1 ^= v0;
    v0 = rotate_left(v0, 32);
    v2 += v3;
    v3 = rotate_left(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate_left(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate_left(v1, 17);
    v1 ^= v2;
    v2 = rotate_left(v2, 32);
  }

  void absorb(std::uint64_t m) {
    v3 ^= m;
    round();
    round();
    v0 ^= m;
  }
};

}  // namespace

std::uint64_t sip_hash(HashKey key, std::string_view bytes) {
  SipState s{0x736f6d6570736575ull ^ key.k0, 0x646f72616e646f6dull ^ key.k1,
             0x6c7967656e657261ull ^ key.k0, 0x7465646279746573ull ^ key.k1};
  // 13 bytes give 8 whole, leaving 5 for the last word.
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8)
    s.absorb(little_endian(bytes.data() + i, 8));
  // Only the length's low byte survives the shift: 300 bytes put 44 in the top byte.
  s.absorb(little_endian(bytes.data() + whole, bytes.size() - whole) |
           std::uint64_t{bytes.size()} << 56);
  s.v2 ^= 0xff;
  for (int i = 0; i < 4; ++i) s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

}  // namespace vostc
