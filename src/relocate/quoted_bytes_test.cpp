/*
 * Checks quoted_bytes on spaces kept, NUL, newline and DEL escaped, quotes and backslashes
 * escaped, and UTF-8 escaped byte by byte.
 */
#include "relocate/quoted_bytes.h"

#include <gtest/gtest.h>

namespace vostc::relocate {
namespace {

TEST(QuotedBytes, EscapesWhatIsNotPrintable) {
  struct Case {
    std::string bytes, shown;
  } cases[] = {
      {"/opt/my pkg", "\"/opt/my pkg\""},
      {std::string("/a\0\n\x7f", 5), "\"/a\\x00\\x0a\\x7f\""},
      {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      {"caf\xc3\xa9", "\"caf\\xc3\\xa9\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(quoted_bytes(c.bytes), c.shown);
  }
}

}  // namespace
}  // namespace vostc::relocate
