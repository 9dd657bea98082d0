#include "relocate/options.h"

#include <gtest/gtest.h>

#include "relocate/tool_error.h"

namespace vostc::relocate {
namespace {

using Args = std::vector<std::string_view>;

TEST(Options, ReadsOptionsAnywhereAroundTheOperands) {
  struct Case {
    Args args;
    bool dry_run;
    std::optional<std::string> from;
    std::string launcher, store;
  } cases[] = {
      {{"L", "/s"}, false, std::nullopt, "L", "/s"},
      {{"--dry-run", "L", "/s"}, true, std::nullopt, "L", "/s"},
      {{"L", "--from", "/a", "/s", "--dry-run"}, true, "/a", "L", "/s"},
      {{"--from=/a", "L", "/s"}, false, "/a", "L", "/s"},
      {{"--", "-L", "/s"}, false, std::nullopt, "-L", "/s"},
      {{"-", "/s"}, false, std::nullopt, "-", "/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.launcher + " " + c.store);
    Options o = parse_options(c.args);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.dry_run, c.dry_run);
    EXPECT_EQ(o.from, c.from);
    EXPECT_EQ(o.launcher, c.launcher);
    EXPECT_EQ(o.store, c.store);
  }
}

TEST(Options, HelpWinsOverEverythingBeforeTheEndOfOptions) {
  EXPECT_TRUE(parse_options({"--bogus", "--help"}).help);
  EXPECT_TRUE(parse_options({"-h"}).help);
  EXPECT_THROW(parse_options({"--", "--help"}), ToolError);
}

TEST(Options, RejectsBadCommandLines) {
  struct Case {
    Args args;
    std::string message;
  } cases[] = {
      {{}, "expected LAUNCHER and STORE, got 0 operands"},
      {{"L"}, "expected LAUNCHER and STORE, got 1 operand"},
      {{"L", "/s", "x"}, "expected LAUNCHER and STORE, got 3 operands"},
      {{"--bogus", "L", "/s"}, "unknown option \"--bogus\""},
      {{"L", "/s", "--from"}, "--from needs a value"},
      {{"--from=/a", "--from", "/b", "L", "/s"}, "--from given twice"},
      {{"L", "s"}, "STORE must be an absolute path, not \"s\""},
      {{"--from", "old", "L", "/s"},
       "OLD (--from) must be an absolute path, not \"old\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      parse_options(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.status(), kBadUsage);
      EXPECT_EQ(std::string(e.what()).find(c.message), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace vostc::relocate
