// find_byte reads whole words and then single bytes: a byte is found at
// every place in and between them, and never past the limit.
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* const p = c.text.data();
    const char* const at = find_byte(p, p + c.limit, '$');
    EXPECT_EQ(at == nullptr ? -1 : at - p, c.found);
  }
}

}  // namespace
}  // namespace vostc
