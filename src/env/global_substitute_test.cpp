// The scanning rule of global_substitute and the three fixed patterns.
#include "env/global_substitute.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/failure.h"
#include "support/bytes_print.h"
#include "support/failure_catch.h"

namespace vostc {
namespace {

using namespace std::string_literals;

// A callback that always returns `s` and records each match it is given.
struct Recorder {
  // Stores the replacement that every call returns. The test passes r as an lvalue, so
  // global_substitute uses the same Recorder for every match and the records build up across
  // calls.
  explicit Recorder(std::string r) : result(std::move(r)) {}
  std::string result;
  std::vector<std::pair<std::size_t, std::size_t>> matches;
  // A copy of the whole text passed with each match, so a test can check that the callback sees
  // the full input and not only what is left of it.
  std::vector<std::string> texts;
  std::string operator()(const Match& m, Bytes text) {
    matches.emplace_back(m.begin(), m.end());
    texts.push_back(str(text));
    return result;
  }
};

// --- The scanning rule -------------------------------------------------------

TEST(GlobalSubstituteTest, NoMatchGivesACopy) {
  // Both calls share r, so an empty match list afterwards shows the callback never ran for either
  // text.
  Recorder r{"X"};
  EXPECT_EQ(global_substitute(BytePattern{'\\'}, r, "abc/def"), "abc/def");
  EXPECT_EQ(global_substitute(BytePattern{'\\'}, r, ""), "");
  EXPECT_TRUE(r.matches.empty());
}

TEST(GlobalSubstituteTest, TextBetweenAndAfterMatchesIsCopied) {
  Recorder r{"<>"};
  // Matches at 1, 3 and 4: after a non-empty match the search resumes at its end, so the adjacent
  // x's at 3 and 4 are each replaced.
  EXPECT_EQ(global_substitute(BytePattern{'x'}, r, "axbxxc"), "a<>b<><>c");
  EXPECT_EQ(r.matches, (std::vector<std::pair<std::size_t, std::size_t>>{
                           {1, 2}, {3, 4}, {4, 5}}));
  // The callback is called once per match, with the whole text.
  for (const std::string& t : r.texts) EXPECT_EQ(t, "axbxxc");
}

TEST(GlobalSubstituteTest, CallbackResultIsTakenLiterally) {
  // No group references and no other syntax in the inserted text.
  for (std::string_view inserted : {"\\1", "\\0", "$0", "$&", "&", "\\\\"}) {
    SCOPED_TRACE(std::string(inserted));
    Recorder r{std::string(inserted)};
    std::string expected = "a";
    expected += inserted;
    expected += "b";
    EXPECT_EQ(global_substitute(BytePattern{'x'}, r, "axb"), expected);
  }
}

TEST(GlobalSubstituteTest, InsertedTextIsNotSearchedAgain) {
  Recorder r{"xx"};
  // Only positions 0 and 2 of the input match; the search runs over the input, never the output,
  // so the inserted x's cannot match.
  EXPECT_EQ(global_substitute(BytePattern{'x'}, r, "xax"), "xxaxx");
  EXPECT_EQ(r.matches.size(), 2u);
}

TEST(GlobalSubstituteTest, EmptyResultDeletesTheMatch) {
  Recorder r{""};
  EXPECT_EQ(global_substitute(BytePattern{'-'}, r, "-a--b-"), "ab");
}

TEST(GlobalSubstituteTest, OutputOverloadAppendsToWhatIsThere) {
  // The four-argument overload appends after what out already holds rather than clearing it.
  Text out(Bytes("NAME="));
  global_substitute(
      BytePattern{'\\'}, [](const Match&, Bytes) { return "/"s; },
      "a\\b", out);
  EXPECT_EQ(out.view(), "NAME=a/b");
}

TEST(GlobalSubstituteTest, EmbeddedNulBytesAreOrdinaryBytes) {
  Recorder r{"0"};
  // The s suffix keeps both NUL bytes, giving a four-byte text.
  const std::string text = "a\0b\0"s;
  EXPECT_EQ(global_substitute(BytePattern{'\0'}, r, text), "a0b0");
  Recorder keep{"_"};
  EXPECT_EQ(global_substitute(BytePattern{'x'}, keep, text), text);
}

// The empty-match rule: after an empty match the next search starts one
// byte later, and that byte is copied as the first byte of the next piece.
// A run pattern of length 0 matches the empty string everywhere.
TEST(GlobalSubstituteTest, EmptyMatchesAdvanceOneByteAndCopyIt) {
  Recorder r{"[]"};
  // Trace: the match at 0 inserts []; the next search starts at 1 and copies a before the next [].
  // At 3, the end, a length-0 find still succeeds. Search 4 is past the size and stops the loop.
  EXPECT_EQ(global_substitute(UnderscoreRunPattern{0}, r, "abc"),
            "[]a[]b[]c[]");
  // A match is tried at every position up to and including the end.
  EXPECT_EQ(r.matches, (std::vector<std::pair<std::size_t, std::size_t>>{
                           {0, 0}, {1, 1}, {2, 2}, {3, 3}}));
}

TEST(GlobalSubstituteTest, EmptyMatchOnTheEmptyText) {
  Recorder r{"[]"};
  // Search 0 is not past the size 0, so one empty match is made; search 1 then ends the loop.
  EXPECT_EQ(global_substitute(UnderscoreRunPattern{0}, r, ""), "[]");
  EXPECT_EQ(r.matches.size(), 1u);
}

TEST(GlobalSubstituteTest, EmptyMatchesAroundUnderscores) {
  Recorder r{"."};
  // With length 0 the underscores play no part; the NUL is copied like any other byte between the
  // four empty matches.
  EXPECT_EQ(global_substitute(UnderscoreRunPattern{0}, r, "_\0_"s),
            "._.\0._."s);
}

TEST(GlobalSubstituteTest, EmptyCallbackResultWithEmptyMatchesCopiesText) {
  Recorder r{""};
  // Four empty matches, at 0, 1, 2 and 3, each insert nothing, so the three bytes stay as they
  // were.
  EXPECT_EQ(global_substitute(UnderscoreRunPattern{0}, r, "a_b"), "a_b");
  EXPECT_EQ(r.matches.size(), 4u);
}

// --- UnderscoreRunPattern ----------------------------------------------------

TEST(UnderscoreRunPatternTest, RunsAreMatchedLeftmostWithoutOverlap) {
  struct Case {
    std::string text, expected;
  };
  // With length 3 the leftmost run wins and the scan resumes at its end, so five underscores give
  // X followed by the two left over.
  const std::vector<Case> cases = {
      {"", ""},
      {"_", "_"},
      {"__", "__"},
      {"___", "X"},
      {"____", "X_"},
      {"_____", "X__"},
      {"______", "XX"},
      {"_______", "XX_"},
      {"a___b___", "aXbX"},
      {"__a___", "__aX"},
      {"__a__b__", "__a__b__"},
      {"a_b_c", "a_b_c"},
      {"___ ___", "X X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Recorder r{"X"};
    EXPECT_EQ(global_substitute(UnderscoreRunPattern{3}, r, c.text),
              c.expected);
  }
}

TEST(UnderscoreRunPatternTest, FindStartsAtTheSearchPosition) {
  Match m;
  // From 1 the window ends at 3. run_start stops at the floor 1, and run_end stops at 1 + 3 even
  // though a fifth '_' follows.
  ASSERT_TRUE((UnderscoreRunPattern{3}.find("_____", 1, m)));
  EXPECT_EQ(m.begin(), 1u);
  EXPECT_EQ(m.end(), 4u);
  // Underscores before the search position are not counted, so the match begins at 2, not 0.
  ASSERT_TRUE((UnderscoreRunPattern{3}.find("_____", 2, m)));
  EXPECT_EQ(m.begin(), 2u);
  // From 3 only two bytes remain, fewer than the length, so the loop never runs.
  EXPECT_FALSE((UnderscoreRunPattern{3}.find("_____", 3, m)));
  EXPECT_FALSE((UnderscoreRunPattern{3}.find("_____", 5, m)));
  // The run found at 1 ends at 3, where b sits, one short of 4. The window moves to 4, where the
  // run from 4 to 7 is whole.
  ASSERT_TRUE((UnderscoreRunPattern{3}.find("a__b___", 0, m)));
  EXPECT_EQ(m.begin(), 4u);
  EXPECT_EQ(m.end(), 7u);
}

TEST(UnderscoreRunPatternTest, OnlyUnderscoresCount) {
  Match m;
  // Bytes near '_' (0x5F): '^' 0x5E, '`' 0x60, and 0xDF (0x5F | 0x80).
  EXPECT_FALSE((UnderscoreRunPattern{2}.find("^^``\xDF\xDF-", 0, m)));
  // The window ending at 1 holds '_'; run_start walks back only to 1 because byte 0 is ^.
  EXPECT_TRUE((UnderscoreRunPattern{2}.find("^__", 0, m)));
  EXPECT_EQ(m.begin(), 1u);
}

TEST(UnderscoreRunPatternTest, HasNoGroupOne) {
  Match m;
  ASSERT_TRUE((UnderscoreRunPattern{1}.find("a_", 0, m)));
  // find sets group 1 to the default span, so its begin reads npos.
  EXPECT_EQ(m.groups[1].begin, Match::npos);
}

// --- BytePattern -------------------------------------------------------------

TEST(BytePatternTest, BackslashToSlash) {
  auto slash = [](const Match&, Bytes) { return "/"s; };
  // Each backslash is replaced on its own, so a leading pair becomes two slashes.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"\\", "/"},
      {"a\\b", "a/b"},
      {"\\\\srv\\share\\", "//srv/share/"},
      {"no backslash", "no backslash"},
      {"/already/", "/already/"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(global_substitute(BytePattern{'\\'}, slash, text), expected);
  }
}

TEST(BytePatternTest, FindMatchesOneByteAndHasNoGroupOne) {
  Match m;
  ASSERT_TRUE((BytePattern{'b'}.find("abcb", 0, m)));
  EXPECT_EQ(m.begin(), 1u);
  EXPECT_EQ(m.end(), 2u);
  EXPECT_EQ(m.groups[1].begin, Match::npos);
  ASSERT_TRUE((BytePattern{'b'}.find("abcb", 2, m)));
  EXPECT_EQ(m.begin(), 3u);
  // From 4, the size, the byte search finds nothing and no match is reported.
  EXPECT_FALSE((BytePattern{'b'}.find("abcb", 4, m)));
  EXPECT_FALSE((BytePattern{'z'}.find("abcb", 0, m)));
}

TEST(BytePatternTest, HighBytesAreComparedAsBytes) {
  Recorder r{"e"};
  // The literal is split because a hex escape takes every hex digit after it, so "\xC3e" would be
  // a single escape. Only the byte 0xA9 is replaced; the 0xC3 before it stays.
  EXPECT_EQ(global_substitute(BytePattern{'\xA9'}, r, "caf\xC3\xA9"),
            "caf\xC3" "e");
}

// --- VariablePattern ---------------------------------------------------------

struct VariableCase {
  std::string text;
  bool found;
  // The offsets and name are read only when found is true.
  std::size_t begin = 0, end = 0;
  std::string name = "";
};

TEST(VariablePatternTest, FindsTheFirstDollarFollowedByANameByte) {
  // In "$$PATH" the first '$' is followed by '$', which is not a name byte, so the scan moves on
  // and the match begins at 1.
  const std::vector<VariableCase> cases = {
      // A '$' not followed by a name byte is passed over.
      {"", false},
      {"$", false},
      {"a$", false},
      {"$/x", false},
      {"${PATH}", false},
      {"$-x", false},
      {"$ PATH", false},
      {"$\xC3\xA9", false},
      {"PATH", false},
      // $$PATH: the second '$' begins the reference.
      {"$$PATH", true, 1, 6, "PATH"},
      // A name may begin with a digit.
      {"$1X", true, 0, 3, "1X"},
      {"$PATH_EXTRA", true, 0, 11, "PATH_EXTRA"},
      {"$PATH-x", true, 0, 5, "PATH"},
      {"$PATH.old", true, 0, 5, "PATH"},
      {"$_", true, 0, 2, "_"},
      {"x$A:y", true, 1, 3, "A"},
      {"$a\xC3", true, 0, 2, "a"},
      {"a$/$b", true, 3, 5, "b"},
      {"$A$B", true, 0, 2, "A"},
      {"${A}$B", true, 4, 6, "B"},
      {"P/i/vost-ecbbc26e/bin:$PATH", true, 22, 27, "PATH"},
  };
  for (const VariableCase& c : cases) {
    SCOPED_TRACE(c.text);
    Match m;
    const bool found = VariablePattern{}.find(c.text, 0, m);
    ASSERT_EQ(found, c.found);
    if (!found) continue;
    EXPECT_EQ(m.begin(), c.begin);
    EXPECT_EQ(m.end(), c.end);
    // Group 1, the name, starts one byte after the '$' and ends where the whole match ends.
    EXPECT_EQ(m.groups[1].begin, c.begin + 1);
    EXPECT_EQ(m.groups[1].end, c.end);
    EXPECT_EQ(matched_group(m, 1, c.text), c.name);
    EXPECT_EQ(matched_group(m, 0, c.text), "$" + c.name);
  }
}

TEST(VariablePatternTest, FindStartsAtTheSearchPosition) {
  Match m;
  const std::string text = "$A $B";
  // From 1 the '$' at 0 is never seen; the next one is at 3.
  ASSERT_TRUE(VariablePattern{}.find(text, 1, m));
  EXPECT_EQ(m.begin(), 3u);
  // From 4 the text left is B, with no '$'. From 5 the scan starts at the end and finds nothing.
  EXPECT_FALSE(VariablePattern{}.find(text, 4, m));
  EXPECT_FALSE(VariablePattern{}.find(text, 5, m));
}

TEST(VariablePatternTest, NameBytesAreExactlyTheSixtyThree) {
  int count = 0;
  // Every byte value, NUL included, is tried after a '$'. find reads the table built from
  // is_name_byte, so this checks that the two agree.
  for (int c = 0; c < 256; ++c) {
    const bool expected = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '_';
    EXPECT_EQ(VariablePattern::is_name_byte(static_cast<unsigned char>(c)),
              expected)
        << c;
    std::string text = "$";
    text += static_cast<char>(c);
    Match m;
    EXPECT_EQ(VariablePattern{}.find(text, 0, m), expected) << c;
    count += expected;
  }
  // 26 upper-case letters, 26 lower-case letters, 10 digits and '_'.
  EXPECT_EQ(count, 63);
}

// Expansion against a fixed map, through global_substitute.
std::string expand(std::string_view text,
                   const std::map<std::string, std::string, std::less<>>& env) {
  return str(global_substitute(
      VariablePattern{},
      [&env](const Match& m, Bytes t) -> std::string {
        // std::less<> lets the map look up the string_view without building a std::string. A name
        // not in the map gives an empty string, so its reference is deleted.
        auto it = env.find(sv(matched_group(m, 1, t)));
        return it == env.end() ? std::string() : it->second;
      },
      text));
}

TEST(VariablePatternTest, SubstitutionExamples) {
  // HOLD maps to a reference so that a case can show that inserted text is not expanded again.
  const std::map<std::string, std::string, std::less<>> env = {
      {"PATH", "/usr/bin"}, {"1X", "one"},     {"PATH_EXTRA", "extra"},
      {"EMPTY", ""},        {"HOLD", "$HOME"}, {"HOME", "/home/u"},
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a$", "a$"},
      {"$/x", "$/x"},
      {"${PATH}", "${PATH}"},
      {"$$PATH", "$/usr/bin"},
      {"$1X", "one"},
      {"$PATH_EXTRA", "extra"},
      {"$PATH-x", "/usr/bin-x"},
      {"$PATH.old", "/usr/bin.old"},
      {"P/bin:$NOPE", "P/bin:"},
      {"P/bin:$EMPTY", "P/bin:"},
      {"$HOLD", "$HOME"},  // inserted text is not scanned again
      {"$PATH:$PATH", "/usr/bin:/usr/bin"},
      {"env -i /bin/bash --norc --noprofile",
       "env -i /bin/bash --norc --noprofile"},
      {"$", "$"},
      {"$$", "$$"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(expand(text, env), expected);
  }
}

// --- matched_group -----------------------------------------------------------

void expect_invalid_argument(const Match& m, std::size_t n,
                             std::string_view text) {
  try {
    // ADD_FAILURE is reached only if matched_group returns instead of failing.
    matched_group(m, n, text);
    ADD_FAILURE() << "matched_group did not fail for group " << n;
  } catch (const testing::CaughtFailure& f) {
    // The test expects fail to reach it as a testing::CaughtFailure that carries the failure's
    // kind.
    EXPECT_EQ(f.kind, FailureKind::Invalid_argument);
  }
}

TEST(MatchedGroupTest, FailsForAGroupThatTookNoPart) {
  Match m;
  // BytePattern's find resets group 1, so group 1 took no part in this match.
  ASSERT_TRUE((BytePattern{'x'}.find("axb", 0, m)));
  EXPECT_EQ(matched_group(m, 0, "axb"), "x");
  expect_invalid_argument(m, 1, "axb");
  // A group number the patterns do not have.
  expect_invalid_argument(m, 2, "axb");
  // A fresh match has no group at all.
  expect_invalid_argument(Match{}, 0, "axb");
  // A default Match holds npos in every span, so group 0 fails too.
  expect_invalid_argument(Match{}, 1, "axb");
}

TEST(MatchedGroupTest, ReturnsTheBytesOfTheGroup) {
  Match m;
  m.groups[0] = {1, 4};
  m.groups[1] = {2, 4};
  EXPECT_EQ(matched_group(m, 0, "a$bc"), "$bc");
  EXPECT_EQ(matched_group(m, 1, "a$bc"), "bc");
  // An empty group is not a missing one: its begin of 2 is not npos, so the result is empty bytes
  // rather than a failure.
  m.groups[1] = {2, 2};
  EXPECT_EQ(matched_group(m, 1, "a$bc"), "");
}

}  // namespace
}  // namespace vostc
