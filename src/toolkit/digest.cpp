/*
 * Computes SHA-256 and SHA-1 digests of a byte string held in memory. Both public functions pass a
 * lambda to each_block. each_block walks the input in 64-byte blocks and adds the shared padding.
 * Each lambda folds one block into its own array of 32-bit state words, carried from block to
 * block. big_endian then writes the final state out, most significant byte first.
 */
#include "toolkit/digest.h"

#include <cstddef>

#include "toolkit/byte_order.h"

namespace vostc::toolkit {

namespace {

// Both rotate a 32-bit word. n must lie in 1..31, because a shift by 32 is undefined; every call
// here passes a constant in that range.
std::uint32_t rotr(std::uint32_t x, int n) { return x >> n | x << (32 - n); }
std::uint32_t rotl(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

// Feeds `bytes` to `block` in 64-byte blocks, with the padding both hashes
// share: a 0x80 byte, zero bytes, and the length in bits, big-endian.
template <typename Block>
void each_block(std::string_view bytes, Block block) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  // The largest multiple of 64 not above n: for n = 130, full = 128, and two blocks go straight
  // from the input.
  const std::size_t full = n / 64 * 64;
  for (std::size_t at = 0; at < full; at += 64) block(p + at);
  // Zeroed up front, so every byte between the 0x80 marker and the length is already zero.
  unsigned char tail[128] = {};
  const std::size_t rest = n - full;
  for (std::size_t i = 0; i < rest; ++i) tail[i] = p[full + i];
  // rest is at most 63, so the marker stays inside tail. For an empty input, or one whose length
  // is a multiple of 64, the marker lands at tail[0] and the tail is a whole padding block.
  tail[rest] = 0x80;
  // The marker and the 8-byte length need rest + 9 bytes: up to rest 55 they fit one block, and
  // from 56 on they take two. For "abc", rest = 3, one block, and 24 bits go in as 0x18 at
  // tail[63].
  const std::size_t tail_size = rest < 56 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(n) * 8;
  // The lowest byte goes last, at tail_size - 1, which gives big-endian order.
  for (int i = 0; i < 8; ++i)
    tail[tail_size - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
  block(tail);
  if (tail_size == 128) block(tail + 64);
}

// Splits each state word into four bytes, most significant first: 0x6a09e667 becomes 6a 09 e6 67.
template <std::size_t N>
std::array<std::uint8_t, 4 * N> big_endian(const std::uint32_t (&h)[N]) {
  std::array<std::uint8_t, 4 * N> out;
  for (std::size_t i = 0; i < N; ++i)
    for (int j = 0; j < 4; ++j)
      out[4 * i + j] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * j));
  return out;
}

// One constant per round of the SHA-256 loop, taken in order by round index.
constexpr std::uint32_t kSha256Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1,
    0x923f82a4, 0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3,
    0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786,
    0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147,
    0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13,
    0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a,
    0x5b9cca4f, 0x682e6ff3, 0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208,
    0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

}  // namespace

Sha256Digest sha256(std::string_view bytes) {
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  each_block(bytes, [&h](const unsigned char* p) {
    std::uint32_t w[64];
    const std::string_view block(reinterpret_cast<const char*>(p), 64);
    for (int i = 0; i < 16; ++i) w[i] = be32(block, 4 * i);
    // Expands the 16 words of the block to 64, each built from four earlier words.
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    // k holds the eighth working variable, because h already names the state array.
    std::uint32_t e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) +
                               ((e & f) ^ (~e & g)) + kSha256Rounds[i] + w[i];
      const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) +
                               ((a & b) ^ (a & c) ^ (b & c));
      // Each round shifts the working variables down by one place; only a and e take new values.
      k = g; g = f; f = e; e = d + t1;
      d = c; c = b; b = a; a = t1 + t2;
    }
    // Unsigned addition wraps modulo 2^32, as both hashes need.
    h[0] += a; h[1] += b; h[2] += c; h[3] += d;
    h[4] += e; h[5] += f; h[6] += g; h[7] += k;
  });
  return big_endian(h);
}

Sha1Digest sha1(std::string_view bytes) {
  std::uint32_t h[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476,
                        0xc3d2e1f0};
  each_block(bytes, [&h](const unsigned char* p) {
    std::uint32_t w[80];
    const std::string_view block(reinterpret_cast<const char*>(p), 64);
    for (int i = 0; i < 16; ++i) w[i] = be32(block, 4 * i);
    // Expands 16 words to 80, each the XOR of four earlier words rotated one bit left.
    for (int i = 16; i < 80; ++i)
      w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      std::uint32_t f, k;
      // The 80 rounds fall into four runs of 20, each with its own function and constant; the
      // second and fourth runs share XOR.
      if (i < 20) f = (b & c) | (~b & d), k = 0x5a827999;
      else if (i < 40) f = b ^ c ^ d, k = 0x6ed9eba1;
      else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8f1bbcdc;
      else f = b ^ c ^ d, k = 0xca62c1d6;
      const std::uint32_t t = rotl(a, 5) + f + e + k + w[i];
      e = d; d = c; c = rotl(b, 30); b = a; a = t;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e;
  });
  return big_endian(h);
}

}  // namespace vostc::toolkit
