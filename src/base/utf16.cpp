#include "base/utf16.h"

#include "base/arena.h"

namespace vostc {

namespace {

bool is_high(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

Bytes utf8_of_utf16(const uint16_t* s, size_t n) {
  // Three bytes per unit at most: a pair (two units) takes four.
  if (n > (static_cast<size_t>(-1) - 1) / 3) Arena::out_of_memory();
  char* out = arena().allocate_array<char>(3 * n + 1);
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = s[i];
    if (is_high(c) && i + 1 < n && is_low(s[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out[at++] = static_cast<char>(c);
    } else if (c < 0x800) {
      out[at++] = static_cast<char>(0xC0 | c >> 6);
      out[at++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out[at++] = static_cast<char>(0xE0 | c >> 12);
      out[at++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out[at++] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out[at++] = static_cast<char>(0xF0 | c >> 18);
      out[at++] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out[at++] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out[at++] = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  out[at] = '\0';
  return {out, at};
}

namespace {

// The code point of the sequence at s[i], and its length in `length`; 0xFFFD
// with length 1 where no well-formed sequence starts. Surrogate code points
// are taken as they come, which is what lets unpaired ones come back.
uint32_t decode(Bytes s, size_t i, size_t& length) {
  const auto byte = [&](size_t k) -> uint32_t {
    return static_cast<unsigned char>(s[k]);
  };
  const uint32_t b0 = byte(i);
  length = 1;
  if (b0 < 0x80) return b0;
  size_t more;
  uint32_t c, least;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    more = 1, c = b0 & 0x1F, least = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    more = 2, c = b0 & 0x0F, least = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    more = 3, c = b0 & 0x07, least = 0x10000;
  } else {
    return 0xFFFD;
  }
  if (s.size() - i - 1 < more) return 0xFFFD;
  for (size_t k = 1; k <= more; ++k) {
    const uint32_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF) return 0xFFFD;
  length = more + 1;
  return c;
}

}  // namespace

Utf16 utf16_of_utf8(Bytes s) {
  // One unit per byte at most: a four-byte sequence takes two.
  uint16_t* out = arena().allocate_array<uint16_t>(s.size() + 1);
  size_t at = 0;
  for (size_t i = 0; i < s.size();) {
    size_t length;
    const uint32_t c = decode(s, i, length);
    i += length;
    if (c >= 0x10000) {
      out[at++] = static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10));
      out[at++] = static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out[at++] = static_cast<uint16_t>(c);
    }
  }
  out[at] = 0;
  return {out, at};
}

}  // namespace vostc
