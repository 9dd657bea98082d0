/*
 * Checks the exact characters temp_name produces. It also checks that is_leftover_name for
 * launcher "vostc" accepts only the listed names, and that is_any_leftover_name agrees except on
 * another launcher's earlier name.
 */
#include "toolkit/temp_name.h"

#include <gtest/gtest.h>

namespace vostc::toolkit {
namespace {

TEST(TempName, SixLettersOrDigitsAfterOnePrefix) {
  EXPECT_EQ(temp_name(0), ".vostc-new-AAAAAA");
  // 1 + 62*61 is 1 then 61 in base 62, least digit first, giving 'B', '9', then 'A' for the zeros.
  EXPECT_EQ(temp_name(1 + 62 * 61), ".vostc-new-B9AAAA");
  EXPECT_NE(temp_name(12345), temp_name(12346));
  // ~0 has more digits than the six kept, and any launcher name still matches the current prefix.
  for (std::uint64_t r : {0ull, 99ull, ~0ull})
    EXPECT_TRUE(is_leftover_name(temp_name(r), "anything")) << r;
}

TEST(TempName, LeftoversAreOnlyExactlyTheseNames) {
  struct Case {
    std::string entry;
    bool leftover;
  } cases[] = {
      {".vostc-new-x1Y2z3", true},
      {".vostc-relocate-x1Y2z3", true},   // left by earlier versions
      {".vostc-make-x1Y2z3", true},       // of either tool
      {".vostc-new-x1Y2z", false},
      {".vostc.relocate-Ab12Cd", true},   // left by earlier versions
      {".other.relocate-Ab12Cd", false},  // another launcher's, earlier
      {".vostc-relocate-x1Y2z", false},
      {".vostc-relocate-x1Y2z34", false},
      {".vostc-relocate-x1Y2z.", false},
      {"vostc-relocate-x1Y2z3", false},
      {"vostc", false},
      {".vostc.relocate-", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(is_leftover_name(c.entry, "vostc"), c.leftover);
    EXPECT_EQ(is_any_leftover_name(c.entry),
              c.leftover || c.entry == ".other.relocate-Ab12Cd");
  }
}

}  // namespace
}  // namespace vostc::toolkit
