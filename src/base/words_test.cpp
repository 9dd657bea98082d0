// find_byte reads blocks of sixteen bytes, then whole words, then single
// bytes: a byte is found at every place in and between them, and never
// past the limit.
#include "base/words.h"

#include <gtest/gtest.h>

#include <string>

namespace vostc {
namespace {

TEST(WordsTest, FindByteFindsTheFirstWithinTheLimitOnly) {
  struct Case {
    const char* name;
    std::string text;
    size_t limit;  // bytes of `text` searched
    long found;    // offset, or -1
  } cases[] = {
      {"empty", "", 0, -1},
      {"first byte", "$abc", 4, 0},
      {"last byte of the first word", "abcdefg$", 8, 7},
      {"first byte of the second word", "abcdefgh$", 9, 8},
      {"in the bytes after the last whole word", "abcdefghijk$m", 13, 11},
      {"the first of two", "ab$defghij$", 11, 2},
      {"absent from a long text", std::string(37, 'x'), 37, -1},
      {"just past the limit, in a whole word", "abcdefghijklmno$", 15, -1},
      {"just past the limit, in the last bytes", "abcdefghij$", 10, -1},
      {"after bytes one off the one looked for", std::string("%\0\1$efgh", 8), 8, 3},
      {"first byte of a second block", std::string(16, 'x') + "$", 17, 16},
      {"last byte of a block", std::string(31, 'x') + "$", 32, 31},
      {"in the second half of a block", std::string(25, 'x') + "$xxxxxx", 32, 25},
      {"in the word after the blocks", std::string(35, 'x') + "$x", 37, 35},
      {"absent from blocks and words", std::string(47, 'x'), 47, -1},
      {"just past the limit, in a block", std::string(40, 'x') + "$", 40, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* const p = c.text.data();
    const char* const at = find_byte(p, p + c.limit, '$');
    EXPECT_EQ(at == nullptr ? -1 : at - p, c.found);
  }
}

// holds_nul reads sixteen bytes at a time and the last ones as a block
// that overlaps the one before, or byte by byte below sixteen: a NUL byte
// is seen at every place, and none past the end.
TEST(WordsTest, HoldsNulSeesEveryPlaceAndNothingPast) {
  for (size_t n = 0; n <= 40; ++n) {
    std::string text(n, 'x');
    text += '\0';  // just past the end: never seen
    SCOPED_TRACE(n);
    EXPECT_FALSE(holds_nul(text.data(), n));
    for (size_t at = 0; at < n; ++at) {
      text[at] = '\0';
      EXPECT_TRUE(holds_nul(text.data(), n)) << at;
      text[at] = 'x';
    }
  }
}

}  // namespace
}  // namespace vostc
