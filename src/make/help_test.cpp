// The help and the manual pages against the vocabulary table and against
// what the code accepts: a row, an option or a rule that one of them leaves
// out, or states otherwise than the code enforces, fails here.
#include "make/help.h"

#include <gtest/gtest.h>

#include "make/options.h"
#include "manifest/row.h"
#include "relocate/options.h"
#include "toolkit/help_page.h"
#include "toolkit/tool_error.h"

namespace vostc::make {
namespace {

using manifest::Keyword;
using manifest::KeywordInfo;

std::string manual(std::string_view help, int section = 1) {
  return toolkit::to_manual({"t", section, "s", "0", help, ""});
}

// Text as the manual page spells it.
std::string in_roff(std::string_view text) {
  std::string out;
  for (char c : text) out += c == '-' ? "\\-" : c == '\\' ? "\\e" : std::string(1, c);
  return out;
}

// The terms of the help's entries: "  TERM  text" lines.
std::vector<std::string> terms(std::string_view help) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at < help.size();) {
    std::size_t end = help.find('\n', at);
    if (end == std::string_view::npos) end = help.size();
    const std::string_view line = help.substr(at, end - at);
    if (line.starts_with("  ") && line.size() > 2 && line[2] != ' ')
      found.emplace_back(line.substr(2, line.find("  ", 2) - 2));
    at = end + 1;
  }
  return found;
}

bool accepted(Keyword keyword, std::vector<std::string_view> fields) {
  try {
    manifest::make_operation(keyword, fields);
    return true;
  } catch (const manifest::RowError&) {
    return false;
  }
}

TEST(Help, ListsEveryRowAndRowOptionOfTheTable) {
  const std::string help = help_text();
  const std::string manifest_page = manifest_help_text();
  for (const KeywordInfo& info : manifest::keywords()) {
    SCOPED_TRACE(info.word);
    const std::string row = "\n  " + manifest::row_usage(info);
    EXPECT_NE(help.find(row), std::string::npos);
    EXPECT_NE(manifest_page.find(row), std::string::npos);
    EXPECT_NE(manual(help).find("\\fB" + in_roff(manifest::row_usage(info)) + "\\fR"),
              std::string::npos);
    if (info.keyword == Keyword::Name) continue;
    const std::string option = "--" + std::string(info.word);
    EXPECT_NE(help.find("\n  " + option + " "), std::string::npos);
    // The option the help names is the one the parser takes.
    std::vector<std::string_view> args = {"-o", "out", option};
    for (int i = 0; i < info.fields; ++i) args.push_back("x");
    EXPECT_EQ(parse_options(args).rows.size(), 1u);
  }
}

// Every option the help lists, the parser knows.
TEST(Help, ListsOnlyOptionsTheParserTakes) {
  for (const std::string& term : terms(help_text())) {
    if (!term.starts_with('-')) continue;
    SCOPED_TRACE(term);
    const std::string word = term.substr(0, term.find_first_of(", "));
    try {
      parse_options({word});
    } catch (const toolkit::ToolError& error) {
      EXPECT_EQ(std::string(error.what()).find("unknown option"), std::string::npos)
          << error.what();
    }
  }
}

// The bytes the help says @STORE@ may come before and may not follow are
// exactly those the rows accept and refuse there.
TEST(Help, StatesTheStoreRuleTheRowsEnforce) {
  const std::string help = help_text();
  auto phrase = [&](std::string_view from, std::string_view to) {
    const std::size_t begin = help.find(from);
    EXPECT_NE(begin, std::string::npos) << from;
    std::string text = help.substr(begin, help.find(to, begin) - begin);
    for (char& c : text)
      if (c == '\n') c = ' ';
    return text;
  };
  const std::string before = phrase("come before ", ".");
  const std::string not_after = phrase("(not after ", ")");
  for (int b = 0x20; b < 0x7f; ++b) {
    const char c = static_cast<char>(b);
    const std::string named = c == ' ' ? "a space" : std::string("'") + c + "'";
    SCOPED_TRACE(named);
    EXPECT_EQ(accepted(Keyword::Set, {"X", "@STORE@" + std::string(1, c) + "y"}),
              before.find(named) != std::string::npos);
    if (c == '$') continue;  // a reference, which the help names as such
    EXPECT_EQ(accepted(Keyword::Set, {"X", "x" + std::string(1, c) + "@STORE@"}),
              not_after.find(named) == std::string::npos);
  }
}

// Each tool's manual page holds every entry of its help, and its prose.
TEST(Manual, HoldsEveryEntryOfTheHelp) {
  for (const std::string& help :
       {help_text(), manifest_help_text(), std::string(relocate::help_text())}) {
    const std::string page = manual(help);
    const std::vector<std::string> all = terms(help);
    EXPECT_GT(all.size(), 5u);
    for (const std::string& term : all)
      EXPECT_NE(page.find(".TP\n\\fB" + in_roff(term) + "\\fR\n"), std::string::npos)
          << term;
    EXPECT_EQ(page.find(".SH \"EXIT STATUS\"\n.PP\nExit status: ") != std::string::npos,
              help.find("\n\nExit status: ") != std::string::npos);
  }
}

TEST(Manual, WritesRoffThatReadsBackAsTheHelp) {
  const std::string help =
      "Usage: t [-x] FILE\n"
      "       t --y\n"
      "\n"
      "Reads FILE. A line that begins\n"
      ".like this or 'this is kept as text; C:\\dir too.\n"
      "\n"
      "Options:\n"
      "  -x, --ex   the x, told over\n"
      "             two lines\n"
      "  --a-very-long-option-name\n"
      "             on its own line\n"
      "After the list.\n"
      "\n"
      "Exit status: 0.\n";
  EXPECT_EQ(toolkit::to_manual({"t", 1, "does t", "1.0", help, "u(1)"}),
            ".TH T 1 \"\" \"vostc 1.0\" \"User Commands\"\n"
            ".SH NAME\nt \\- does t\n"
            ".SH SYNOPSIS\n.nf\nt [\\-x] FILE\nt \\-\\-y\n.fi\n"
            ".SH DESCRIPTION\n"
            ".PP\nReads FILE. A line that begins\n"
            "\\&.like this or 'this is kept as text; C:\\edir too.\n"
            ".SH OPTIONS\n"
            ".TP\n\\fB\\-x, \\-\\-ex\\fR\nthe x, told over\ntwo lines\n"
            ".TP\n\\fB\\-\\-a\\-very\\-long\\-option\\-name\\fR\non its own line\n"
            ".PP\nAfter the list.\n"
            ".SH \"EXIT STATUS\"\n.PP\nExit status: 0.\n"
            ".SH \"SEE ALSO\"\nu(1)\n");
}

TEST(Help, FillsEntriesAtTheTextColumn) {
  EXPECT_EQ(toolkit::entry("-o OUTPUT", "the launcher file to write"),
            "  -o OUTPUT                  the launcher file to write\n");
  EXPECT_EQ(toolkit::entry("--set-default NAME TEMPLATE", "x"),
            "  --set-default NAME TEMPLATE\n                             x\n");
  const std::string long_text(20, 'a');
  EXPECT_EQ(toolkit::entry("t", long_text + " " + long_text + " " + long_text),
            "  t                          " + long_text + " " + long_text + "\n" +
                std::string(29, ' ') + long_text + "\n");
}

}  // namespace
}  // namespace vostc::make
