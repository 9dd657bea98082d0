/*
 * Tests parse_options through tables of accepted command lines compared field by field, the
 * --check and --wait forms, the precedence of help, and a table of refused command lines. Each
 * refused case is checked for its exact message and bad-usage status.
 */
#include "relocate/options.h"

#include <gtest/gtest.h>

#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;
namespace {

using Args = std::vector<std::string_view>;
using Names = std::vector<std::string>;

// The cases put options before, between and after operands. They also cover "--" turning "-L" into
// an operand, a lone "-" as a launcher, and --show in either position leaving store empty.
TEST(Options, ReadsOptionsAnywhereAroundTheOperands) {
  struct Case {
    Args args;
    bool dry_run, show;
    std::optional<std::string> from;
    Names launchers;
    std::string store;
  } cases[] = {
      {{"L", "/s"}, false, false, std::nullopt, {"L"}, "/s"},
      {{"--dry-run", "L", "/s"}, true, false, std::nullopt, {"L"}, "/s"},
      {{"L", "--from", "/a", "M", "/s", "--dry-run"}, true, false, "/a",
       {"L", "M"}, "/s"},
      {{"--from=/a", "L", "bin/", "/s"}, false, false, "/a", {"L", "bin/"}, "/s"},
      {{"--", "-L", "/s"}, false, false, std::nullopt, {"-L"}, "/s"},
      {{"-", "/s"}, false, false, std::nullopt, {"-"}, "/s"},
      {{"--show", "L"}, false, true, std::nullopt, {"L"}, ""},
      {{"L", "--show"}, false, true, std::nullopt, {"L"}, ""},
  };
  for (const Case& c : cases) {
    // Every case has at least one launcher, so its first launcher and store identify it in a
    // failure.
    SCOPED_TRACE(c.launchers[0] + " " + c.store);
    Options o = parse_options(c.args);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.dry_run, c.dry_run);
    EXPECT_EQ(o.show, c.show);
    EXPECT_EQ(o.from, c.from);
    EXPECT_EQ(o.launchers, c.launchers);
    EXPECT_EQ(o.store, c.store);
  }
}

TEST(Options, CheckTakesEveryOperandAsALauncherAndNoStore) {
  Options o = parse_options({"--check", "R/bin", "L", "rel"});
  EXPECT_TRUE(o.check);
  EXPECT_FALSE(o.strict);
  // --strict before --check still counts, since the mode checks run only after every argument is
  // read.
  EXPECT_TRUE(parse_options({"L", "--strict", "--check"}).strict);
  EXPECT_EQ(o.launchers, (Names{"R/bin", "L", "rel"}));
  EXPECT_EQ(o.store, "");
}

TEST(Options, WaitTakesItsSecondsEitherWay) {
  // No --wait keeps the default; 0 is a valid value, and the "=" form works like a separate
  // argument.
  EXPECT_EQ(parse_options({"L", "/s"}).wait, kDefaultWaitSeconds);
  EXPECT_EQ(parse_options({"--wait", "0", "L", "/s"}).wait, 0u);
  EXPECT_EQ(parse_options({"L", "--wait=90", "/s"}).wait, 90u);
}

TEST(Options, HelpWinsOverEverythingBeforeTheEndOfOptions) {
  EXPECT_TRUE(parse_options({"--bogus", "--help"}).help);
  EXPECT_TRUE(parse_options({"-h"}).help);
  // After "--", "--help" is an operand, so this is a one-operand relocation and fails on the
  // operand count.
  EXPECT_THROW(parse_options({"--", "--help"}), ToolError);
}

// The STORE and OLD path messages lack the help pointer, since they come from the path checkers
// rather than usage().
TEST(Options, RejectsBadCommandLines) {
  const std::string see = " (see vostc-relocate --help)";
  struct Case {
    Args args;
    std::string message;
  } cases[] = {
      {{}, "expected LAUNCHER... and STORE, got 0 operands" + see},
      {{"L"}, "expected LAUNCHER... and STORE, got 1 operand" + see},
      {{"--bogus", "L", "/s"}, "unknown option \"--bogus\"" + see},
      {{"L", "/s", "--from"}, "--from needs a value" + see},
      {{"--from=/a", "--from", "/b", "L", "/s"}, "--from given twice" + see},
      {{"L", "M", "s"}, "STORE must be an absolute path, not \"s\""},
      {{"--from", "old", "L", "/s"},
       "OLD (--from) must be an absolute path, not \"old\""},
      {{"--show"}, "expected one LAUNCHER after --show, got 0 operands" + see},
      {{"--show", "L", "/s"}, "expected one LAUNCHER after --show, got 2 operands" + see},
      {{"--show", "--dry-run", "L"}, "--show takes no other option" + see},
      {{"--show", "--from", "/a", "L"}, "--show takes no other option" + see},
      {{"--check"}, "expected LAUNCHER... after --check" + see},
      {{"--check", "--from", "/a", "L"}, "--check takes no other option but --strict" + see},
      {{"--check", "--show", "L"}, "--check takes no other option but --strict" + see},
      {{"--strict", "L", "/s"}, "--strict goes with --check only" + see},
      {{"--check", "--strict=yes", "L"}, "--strict takes no value" + see},
      {{"--check", "--strict", "--wait", "1", "L"},
       "--check takes no other option but --strict" + see},
      {{"--show", "--wait=1", "L"}, "--show takes no other option" + see},
      {{"--strict", "--wait", "1", "L", "/s"}, "--strict goes with --check only" + see},
      {{"L", "/s", "--wait"}, "--wait needs a value" + see},
      {{"--wait=1", "--wait", "2", "L", "/s"}, "--wait given twice" + see},
      {{"--check=x", "L"}, "--check takes no value" + see},
  };
  // Each case must throw: ADD_FAILURE reports one that was accepted, and the catch compares status
  // and the whole message.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      parse_options(c.args);
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.status(), kBadUsage);
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vostc::relocate
