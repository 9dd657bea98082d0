/*
 * Tests for parse_manifest, the function that turns a manifest's text into a name and a list of
 * rows, each with its line number. Each test builds the text inline, parses it, and checks the
 * result field by field. The checks cover rows in file order, '|' continuation lines joined onto
 * the last field, a missing name, and the line number and message of each rejected mistake. A
 * rejected text must throw ManifestError rather than return.
 */
#include "manifest/manifest_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/placeholder.h"

namespace vostc::manifest {
namespace {

using region::Op;

TEST(ManifestFile, ReadsRowsInFileOrderWithTheirLines) {
  // The last row has no trailing newline and is still read, because the lines are split until the
  // text runs out. The double spaces in the FLAGS row and the spaces in the Program Files target
  // are kept because they fall in the last field, which split_fields leaves whole.
  ManifestFile m = parse_manifest(
      "# comment\n"
      "\n"
      "name tool-1.2+x\n"
      "set PATH @STORE@/bin:$PATH\n"
      "target @STORE@/libexec/tool\n"
      "set FLAGS --root=@STORE@ -x  two  spaces\n"
      "set EMPTY\n"
      "set-default LANG C.UTF-8\n"
      "unset TMPDIR\n"
      "prefix PYTHONPATH : @STORE@/lib/python3\n"
      "suffix MANPATH :: /usr/share/man\n"
      "add-flag --config @STORE@/etc/a b.conf\n"
      "append-flag $1\n"
      "argv0 invoked\n"
      "chdir $HOME\n"
      "target C:\\Program Files\\x\\x.exe\n"
      "target /bin/other");  // no newline at the end
  // A name line is kept apart from the rows, so it does not shift the indexes of rows.
  EXPECT_EQ(m.name, "tool-1.2+x");
  EXPECT_EQ(m.name_line, 3u);
  struct Want {
    std::size_t line;
    Op op;
    // Field texts in order; argv0 invoked stores no field at all.
    std::vector<std::string> texts;
  } want[] = {
      {4, Op::Set, {"PATH", P + "/bin:$PATH"}},
      {5, Op::Target, {P + "/libexec/tool"}},
      {6, Op::Set, {"FLAGS", "--root=" + P + " -x  two  spaces"}},
      {7, Op::Set, {"EMPTY", ""}},
      {8, Op::SetDefault, {"LANG", "C.UTF-8"}},
      {9, Op::Unset, {"TMPDIR"}},
      {10, Op::Prefix, {"PYTHONPATH", ":", P + "/lib/python3"}},
      {11, Op::Suffix, {"MANPATH", "::", "/usr/share/man"}},
      {12, Op::AddFlag, {"--config " + P + "/etc/a b.conf"}},
      {13, Op::AppendFlag, {"$1"}},
      {14, Op::Argv0Invoked, {}},
      {15, Op::Chdir, {"$HOME"}},
      {16, Op::Target, {"C:\\Program Files\\x\\x.exe"}},
      {17, Op::Target, {"/bin/other"}},
  };
  // The size is asserted, not just expected, so the loop below never indexes past the shorter
  // list.
  ASSERT_EQ(m.rows.size(), std::size(want));
  for (std::size_t i = 0; i < m.rows.size(); ++i) {
    SCOPED_TRACE(want[i].line);
    EXPECT_EQ(m.rows[i].line, want[i].line);
    EXPECT_EQ(m.rows[i].op.op, want[i].op);
    std::vector<std::string> texts;
    // Only texts are compared here; slot offsets are checked separately below.
    for (const region::Field& f : m.rows[i].op.fields) texts.push_back(f.text);
    EXPECT_EQ(texts, want[i].texts);
  }
  // In rows[0], the line-4 set PATH row, @STORE@ begins the template, so its slot is recorded at
  // offset 0.
  EXPECT_EQ(m.rows[0].op.fields[1].slots, std::vector<std::uint32_t>{0});
  // rows[8] is the line-12 add-flag row: "--config " is 9 bytes long, so the slot starts at offset
  // 9.
  EXPECT_EQ(m.rows[8].op.fields[0].slots, std::vector<std::uint32_t>{9});
}

// '|' lines go on with the last field of the row above, a newline before
// each; a field that begins with a newline leaves the row's line without it.
TEST(ManifestFile, ALastFieldGoesOnOnBarLines) {
  // Each case is the text of one row with its bar lines, paired with the field texts it should
  // yield.
  struct Case {
    std::string text;
    std::vector<std::string> fields;
  } cases[] = {
      {"set M one\n|two\n", {"M", "one\ntwo"}},
      {"set M one\n|\n|\n", {"M", "one\n\n"}},
      {"set M\n|x y\n", {"M", "\nx y"}},
      {"add-flag\n|\n", {"\n"}},
      {"prefix P :\n|/a\n", {"P", ":", "\n/a"}},
      {"append-flag a|b\n", {"a|b"}},
  };
  // In "set M\n|x y", the row's own line lacks the last field, so an empty one is added and the
  // bar line's text follows a newline: "\nx y". The case "a|b" shows that '|' counts only as a
  // line's first byte.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A target row is appended so that the next row after the bar lines can be checked to start at
    // the right line.
    ManifestFile m = parse_manifest(c.text + "target /t\n");
    ASSERT_EQ(m.rows.size(), 2u);
    ASSERT_EQ(m.rows[0].op.fields.size(), c.fields.size());
    for (std::size_t i = 0; i < c.fields.size(); ++i)
      EXPECT_EQ(m.rows[0].op.fields[i].text, c.fields[i]);
    EXPECT_EQ(m.rows[1].line,
              static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), '\n') + 1));
  }
}

// An absent name is an empty name with name_line 0, and an empty text parses to no rows at all.
TEST(ManifestFile, ANameIsOptional) {
  ManifestFile m = parse_manifest("target /t\n");
  EXPECT_EQ(m.name, "");
  EXPECT_EQ(m.name_line, 0u);
  EXPECT_EQ(m.rows.size(), 1u);
  EXPECT_TRUE(parse_manifest("").rows.empty());
}

TEST(ManifestFile, NamesTheLineOfEachMistake) {
  const std::string head = "name t\ntarget /bin/t\n";
  struct Case {
    std::string text;
    std::size_t line;
    std::string message;
  } cases[] = {
      {head + "name u\n", 3, "a second name line (the first is line 1)"},
      {head + "sett X y\n", 3,
       "unknown keyword \"sett\"; a line is name, target, set, set-default, "
       "set-if-empty, unset, prefix, suffix, add-flag, append-flag, argv0, chdir, clear-env, a # "
       "comment or empty"},
      {head + " set X y\n", 3,
       "the line begins with a blank; rows and # comments begin at the first "
       "column"},
      {head + "  # an indented note\n", 3,
       "the line begins with a blank; rows and # comments begin at the first "
       "column"},
      {"\t# a note\n", 1,
       "the line begins with a blank; rows and # comments begin at the first "
       "column"},
      {"name t\r\ntarget /t\n", 1,
       "carriage return; save the file with newline-only line ends"},
      {head + "set X a" + std::string(1, '\0') + "b\n", 3,
       "NUL byte; a stored string cannot hold one"},
      {head + "set X y \n", 3,
       "the line ends in a blank, which would be stored but cannot be seen; "
       "remove it"},
      {head + "add-flag -x\t\n", 3,
       "the line ends in a blank, which would be stored but cannot be seen; "
       "remove it"},
      {"name\n", 1, "name needs WORD"},
      {"name a b\n", 1, "the name \"a b\" holds a space; use letters, digits and . _ + -"},
      {"target\n", 1, "target needs TEMPLATE"},
      {"target /a/$B\n", 1,
       "the target holds '$'; it is run as a plain path, in which no $NAME is "
       "expanded"},
      {"target C:dir\\x\n", 1,
       "the target \"C:dir\\x\" is neither an absolute path nor begins with "
       "@STORE@"},
      {head + "set\n", 3, "set needs NAME TEMPLATE"},
      {head + "set-default X\n", 3, "set-default needs NAME TEMPLATE"},
      {head + "unset\n", 3, "unset needs NAME"},
      {head + "prefix X :\n", 3, "prefix needs NAME SEP TEMPLATE"},
      {head + "suffix X\n", 3, "suffix needs NAME SEP TEMPLATE"},
      {head + "add-flag\n", 3, "add-flag needs ARG"},
      {head + "append-flag\n", 3, "append-flag needs ARG"},
      {head + "argv0\n", 3, "argv0 needs target|invoked|WORD"},
      {head + "chdir\n", 3, "chdir needs TEMPLATE"},
      {head + "set  x\n", 3, "two spaces in a row; fields are separated by one space"},
      {head + "prefix P  : x\n", 3,
       "two spaces in a row; fields are separated by one space"},
      {head + "unset  A\n", 3, "two spaces in a row; fields are separated by one space"},
      {head + "prefix\tPYTHONPATH : x\n", 3,
       "a tab after \"prefix\"; fields are separated by one space"},
      {"\xef\xbb\xbftarget /t\n", 1, "a byte-order mark; save the file without one"},
      {head + "unset A B\n", 3,
       "the variable name \"A B\" holds a space; a name holds no blank or "
       "control byte"},
      {head + "target sbin-tool/run\n", 3,
       "the target \"sbin-tool/run\" is neither an absolute path nor begins "
       "with @STORE@"},
      {head + "unset A=B\n", 3,
       "the variable name \"A=B\" holds '=', which would end it in the environment"},
      {head + "#\n\nset X a/@STORE@\n", 5, "@STORE@ follows '/'; it must begin a path"},
      {head + "\n|x\n", 4,
       "a '|' line goes on with the last field of the row right above it, and "
       "there is none"},
      {head + "# c\n|x\n", 4,
       "a '|' line goes on with the last field of the row right above it, and "
       "there is none"},
      {head + "set X a\n|b \n", 4,
       "the line ends in a blank, which would be stored but cannot be seen; "
       "remove it"},
      {head + "unset X\n|Y\n", 3,
       "the variable name \"X\nY\" holds byte 0x0a; a name holds no blank or "
       "control byte"},
      {head + "prefix X\n|a\n", 3, "prefix needs NAME SEP TEMPLATE"},
  };
  // A row's own faults, such as "X\nY" in unset, are reported at the row's first line (3). A blank
  // at the end of a bar line is reported at that bar line (4), because each line is checked as it
  // is read.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      parse_manifest(c.text);
      // Reached only if parsing returned, which no case here should.
      ADD_FAILURE() << "accepted";
    } catch (const ManifestError& e) {
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vostc::manifest
