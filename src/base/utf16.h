// UTF-16 to UTF-8 and back, without loss: Windows hands names, arguments
// and the environment over as UTF-16 that need not be well formed, and the
// launcher works on bytes.
//
// An unpaired surrogate becomes the three bytes its code point would take
// (ED A0 80 for U+D800), and comes back as that surrogate; a pair becomes
// the four bytes of its code point. Bytes that are no such sequence come
// back as U+FFFD each, so any text converts, but only text made from UTF-16
// converts back to where it came from.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "base/bytes.h"

namespace vostc {

// `n` UTF-16 units as bytes in the run's arena, NUL-terminated.
// u"a\u00e9" => 61 C3 A9, {0xD83D, 0xDE00} => F0 9F 98 80, {0xDC00} => ED B0 80.
Bytes utf8_of_utf16(const uint16_t* s, size_t n);

// UTF-16 text in the run's arena, followed by one 0 unit.
struct Utf16 {
  uint16_t* data;
  size_t size;  // units, the 0 unit not counted
};

// The inverse of utf8_of_utf16 on its results; any other byte that starts
// no sequence, or a sequence cut short, overlong or past U+10FFFF, gives
// U+FFFD.
Utf16 utf16_of_utf8(Bytes s);

}  // namespace vostc
