// UTF-16 to UTF-8 and back: well-formed text, surrogate pairs, and the
// unpaired surrogates Windows allows in names, which must survive the trip.
#include "base/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes_print.h"

namespace vostc {
namespace {

std::vector<uint16_t> units(Utf16 u) { return {u.data, u.data + u.size}; }

TEST(Utf16, BothWays) {
  struct Case {
    std::vector<uint16_t> wide;
    std::string bytes;
  } cases[] = {
      {{}, ""},
      {{'a', 0xE9}, "a\xc3\xa9"},
      {{0x7FF, 0x800, 0xFFFF}, "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
      {{0xD83D, 0xDE00}, "\xf0\x9f\x98\x80"},
      {{0xDBFF, 0xDFFF}, "\xf4\x8f\xbf\xbf"},
      // Unpaired: alone, reversed, high at the end, low at the start.
      {{0xD800}, "\xed\xa0\x80"},
      {{0xDC00, 0xD800}, "\xed\xb0\x80\xed\xa0\x80"},
      {{'x', 0xDBFF}, "x\xed\xaf\xbf"},
      {{0xDFFF, 'y'}, "\xed\xbf\xbfy"},
      {{0xD800, 'z', 0xDC00}, "\xed\xa0\x80z\xed\xb0\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const Bytes b = utf8_of_utf16(c.wide.data(), c.wide.size());
    EXPECT_EQ(str(b), c.bytes);
    EXPECT_EQ(b.data()[b.size()], '\0');
    const Utf16 back = utf16_of_utf8(b);
    EXPECT_EQ(units(back), c.wide);
    EXPECT_EQ(back.data[back.size], 0);
  }
}

TEST(Utf16, BytesThatAreNoSequenceBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::vector<uint16_t> wide;
  } cases[] = {
      {"\x80", {0xFFFD}},
      {"\xc3", {0xFFFD}},                     // cut short
      {"\xc0\x80", {0xFFFD, 0xFFFD}},         // overlong NUL
      {"\xe0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xf4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // past U+10FFFF
      {"\xff" "a", {0xFFFD, 'a'}},
      {"\xe2\x82" "a", {0xFFFD, 0xFFFD, 'a'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(units(utf16_of_utf8(c.bytes)), c.wide);
  }
}

}  // namespace
}  // namespace vostc
