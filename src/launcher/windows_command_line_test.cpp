// The command line a Windows launcher hands its target, read back with the
// C runtime's rules: every argument must come back exactly.
#include "launcher/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes_print.h"

namespace vostc {
namespace {

// The split of the C runtime (and of CommandLineToArgvW): argument 0 up to
// the next quote or blank; then 2n backslashes before a quote are n and the
// quote toggles quoting, 2n+1 are n and a literal quote, others literal;
// "" inside quotes is a literal quote.
std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  std::string arg0;
  if (i < line.size() && line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) arg0 += line[i];
    if (i < line.size()) ++i;
  } else {
    for (; i < line.size() && line[i] != ' ' && line[i] != '\t'; ++i)
      arg0 += line[i];
  }
  args.push_back(arg0);
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return args;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg += '"';
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      arg.append(backslashes, '\\');
      if (i == line.size()) break;
      if (!quoted && (line[i] == ' ' || line[i] == '\t')) break;
      arg += line[i++];
    }
    args.push_back(arg);
  }
}

TEST(CommandLine, ExactLines) {
  struct Case {
    std::vector<std::string> argv;
    const char* line;
  } cases[] = {
      {{"prog", "a b"}, "prog \"a b\""},
      {{"prog", ""}, "prog \"\""},
      {{"C:\\a b\\p", "x\"y"}, "\"C:\\a b\\p\" \"x\\\"y\""},
      {{"prog", "a\\b\\", "c\\"}, "prog a\\b\\ c\\"},
      {{"prog", "\"a\\ b\\\""}, "prog \"\\\"a\\ b\\\\\\\"\""},
      {{"prog", "end\\ "}, "prog \"end\\ \""},
      {{"prog", "x y\\"}, "prog \"x y\\\\\""},
      {{""}, "\"\""},
      {{"prog"}, "prog"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<Bytes> argv(c.argv.begin(), c.argv.end());
    EXPECT_EQ(sv(build_command_line(argv)), c.line);
  }
}

TEST(CommandLine, EveryArgumentComesBack) {
  const std::vector<std::vector<std::string>> table = {
      {"C:\\Program Files\\x\\p.exe", "", "", "a"},
      {"p", " ", "\t", "a\tb", "\n", "\v"},
      {"p", "\"", "\"\"", "\\\"", "\\\\\"", "a\"b\"c", "\" \""},
      {"p", "\\", "\\\\", "a\\", "a\\\\", "a b\\", "a b\\\\", "\\\\server\\s"},
      {"p", "caf\xc3\xa9", "\xe2\x82\xac 5", "\xf0\x9f\x98\x80", "%PATH%",
       "^&|<>()!"},
      {"p", "--x=\"a b\"", "C:\\dir with space\\", "'single'"},
  };
  for (const auto& argv : table) {
    std::vector<Bytes> views(argv.begin(), argv.end());
    const std::string line = str(build_command_line(views));
    SCOPED_TRACE(line);
    EXPECT_EQ(split(line), argv);
  }
}

// Argument 0 is taken with no escapes by CommandLineToArgvW, while a C
// runtime may read a backslash before the closing quote as escaping it: a
// quoted argument 0 that ends in one would split two ways.
TEST(CommandLine, ArgumentZeroHoldsNoQuoteNorEndsQuotedInABackslash) {
  struct Case {
    const char* arg0;
    bool fits;
  } cases[] = {
      {"C:\\a b\\p.exe", true}, {"", true},           {"prog\\", true},
      {"C:\\dir\\", true},      {"a\"b", false},       {"my prog\\", false},
      {"a\tb\\\\", false},      {"my prog\\x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg0);
    EXPECT_EQ(fits_argument0(c.arg0), c.fits);
  }
}

}  // namespace
}  // namespace vostc
