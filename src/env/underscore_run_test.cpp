// The search for placeholder runs skips ahead and measures runs a word at a
// time; these tests hold it to the plain left-to-right definition.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "env/fallback.h"
#include "env/global_substitute.h"
#include "support/bytes_print.h"

namespace vostc {
namespace {

// The leftmost position at or after `from` where `length` '_' bytes follow,
// found one position at a time.
std::size_t reference_find(const std::string& text, std::size_t from,
                           std::size_t length) {
  for (std::size_t at = from; at + length <= text.size(); ++at)
    if (text.compare(at, length, std::string(length, '_')) == 0) return at;
  return std::string::npos;
}

TEST(UnderscoreRun, FindsWhatAPlainScanFinds) {
  std::mt19937 random(12345);
  for (std::size_t length : {1, 2, 3, 7, 8, 9, 15, 16, 17, 86}) {
    for (int trial = 0; trial < 400; ++trial) {
      // Mostly '_', so that long runs and near misses are common.
      std::string text(random() % 300, '_');
      for (char& c : text)
        if (random() % 100 < 3u + trial % 20u) c = 'a';
      const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
      SCOPED_TRACE("length " + std::to_string(length) + " from " +
                   std::to_string(from) + " in " + text);
      Match m;
      const std::size_t expected = reference_find(text, from, length);
      ASSERT_EQ(UnderscoreRunPattern{length}.find(text, from, m),
                expected != std::string::npos);
      if (expected != std::string::npos) {
        EXPECT_EQ(m.begin(), expected);
        EXPECT_EQ(m.end(), expected + length);
      }
    }
  }
}

TEST(UnderscoreRun, RewriterReplacesWholeRunsOnly) {
  const FallbackRewriter rewrite(86, "/R");
  const std::string p(86, '_');
  struct Case {
    std::string in, out;
  } cases[] = {
      {std::string(85, '_'), std::string(85, '_')},
      {p, "/R"},
      {std::string(100, '_'), "/R" + std::string(14, '_')},
      {std::string(171, '_'), "/R" + std::string(85, '_')},
      {std::string(172, '_'), "/R/R"},
      {"x" + p + "y" + p + "z", "x/Ry/Rz"},
      {std::string(85, '_') + "x" + p, std::string(85, '_') + "x/R"},
      {"PATH=" + p + "/bin:/usr/bin", "PATH=/R/bin:/usr/bin"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(rewrite(c.in), c.out);
    Text out(Bytes("untouched"));
    EXPECT_EQ(rewrite.rewrite(c.in, out), c.in != c.out);
    EXPECT_EQ(out.view(), c.in != c.out ? c.out : "untouched");
  }
}

TEST(UnderscoreRun, EmptyPatternMatchesBetweenEveryByte) {
  EXPECT_EQ(FallbackRewriter(0, "|")("ab"), "|a|b|");
}

}  // namespace
}  // namespace vostc
