/*
 * Tests that make_operation turns each keyword's fields into the region operation and stored
 * fields the header describes, with @STORE@ replaced by a slot whose offset is recorded, and that
 * it rejects with a RowError each row breaking the header's rules, matching the exact message. A
 * further test checks that the keyword table and the region format agree on every operation code,
 * and a last one covers check_name_word on its own. Each test runs a table of cases in a loop,
 * with SCOPED_TRACE naming the failing case.
 */
#include "manifest/row.h"

#include <gtest/gtest.h>

#include "support/placeholder.h"

namespace vostc::manifest {
namespace {

using region::Field;
using region::Op;

// Slot offsets are byte positions in the stored text: "x @STORE@" records 2, and
// "\none\n\t@STORE@\n" records 6, after the bytes '\n', 'o', 'n', 'e', '\n' and '\t'; the second
// slot of the PATH case sits at 91, the 86 slot bytes plus the five of "/bin:".
TEST(ManifestRow, StoresEachKeywordAsItsOperation) {
  // The fields are views of string literals, so they outlive the loop that passes them to
  // make_operation.
  struct Case {
    Keyword keyword;
    std::vector<std::string_view> fields;
    Op op;
    std::vector<Field> stored;
  } cases[] = {
      {Keyword::Target, {"@STORE@/bin/t"}, Op::Target, {{P + "/bin/t", {0}}}},
      // A Windows launcher's paths.
      {Keyword::Target, {"@STORE@\\bin\\t.exe"}, Op::Target,
       {{P + "\\bin\\t.exe", {0}}}},
      {Keyword::Prefix, {"Path", ";", "@STORE@\\bin"}, Op::Prefix,
       {{"Path", {}}, {";", {}}, {P + "\\bin", {0}}}},
      {Keyword::Set, {"PATH", "@STORE@/bin:@STORE@/sbin:$PATH"}, Op::Set,
       {{"PATH", {}}, {P + "/bin:" + P + "/sbin:$PATH", {0, 91}}}},
      {Keyword::Set, {"E", ""}, Op::Set, {{"E", {}}, {"", {}}}},
      {Keyword::SetDefault, {"a.b-c", "x @STORE@"}, Op::SetDefault,
       {{"a.b-c", {}}, {"x " + P, {2}}}},
      {Keyword::Unset, {"X"}, Op::Unset, {{"X", {}}}},
      {Keyword::Prefix, {"PYTHONPATH", ":", "@STORE@/lib/py"}, Op::Prefix,
       {{"PYTHONPATH", {}}, {":", {}}, {P + "/lib/py", {0}}}},
      {Keyword::Suffix, {"F", ";", "-I@STORE@/include"}, Op::Suffix,
       {{"F", {}}, {";", {}}, {"-I" + P + "/include", {2}}}},
      // A flag is one argument, spaces and '$' as they stand.
      {Keyword::AddFlag, {"--root=@STORE@ $HOME"}, Op::AddFlag,
       {{"--root=" + P + " $HOME", {7}}}},
      {Keyword::AddFlag, {"$@STORE@"}, Op::AddFlag, {{"$" + P, {1}}}},
      {Keyword::Argv0, {"target"}, Op::Argv0Target, {}},
      {Keyword::Argv0, {"invoked"}, Op::Argv0Invoked, {}},
      {Keyword::Argv0, {"my prog"}, Op::Argv0Word, {{"my prog", {}}}},
      {Keyword::Chdir, {"@STORE@"}, Op::Chdir, {{P, {0}}}},
      {Keyword::ClearEnv, {"HOME TERM"}, Op::ClearEnv, {{"HOME TERM", {}}}},
      {Keyword::ClearEnv, {""}, Op::ClearEnv, {{"", {}}}},
      {Keyword::ClearEnv, {"HOME LC_* *"}, Op::ClearEnv, {{"HOME LC_* *", {}}}},
      {Keyword::SetIfEmpty, {"LANG", "C.UTF-8"}, Op::SetIfEmpty,
       {{"LANG", {}}, {"C.UTF-8", {}}}},
      // Only the last field may hold newlines.
      {Keyword::Set, {"M", "\none\n\t@STORE@\n"}, Op::Set,
       {{"M", {}}, {"\none\n\t" + P + "\n", {6}}}},
      {Keyword::AddFlag, {"\n"}, Op::AddFlag, {{"\n", {}}}},
  };
  for (const Case& c : cases) {
    // Every case gives at least one field, so fields[0] is always there; argv0's fixed words trace
    // as "argv0 target" and "argv0 invoked".
    SCOPED_TRACE(std::string(keyword_info(c.keyword).word) + " " +
                 std::string(c.fields[0]));
    region::OwnedOperation op = make_operation(c.keyword, c.fields);
    EXPECT_EQ(op.op, c.op);
    // ASSERT rather than EXPECT: with a size mismatch the loop below would index past the shorter
    // vector, so the case stops here.
    ASSERT_EQ(op.fields.size(), c.stored.size());
    for (std::size_t i = 0; i < op.fields.size(); ++i) {
      EXPECT_EQ(op.fields[i].text, c.stored[i].text);
      EXPECT_EQ(op.fields[i].slots, c.stored[i].slots);
    }
  }
}

// The vocabulary table and the region's format agree on every operation:
// a row stores as many fields as the launcher reads.
TEST(ManifestRow, TheVocabularyMatchesTheRegionFormat) {
  // Walks operation codes from 1 upward and stops at the first code for which field_count gives a
  // negative number, so each code the region format counts is checked and none needs listing by
  // hand.
  for (int code = 1; region::field_count(code) >= 0; ++code) {
    const Op op = static_cast<Op>(code);
    SCOPED_TRACE(row_words(op));
    const KeywordInfo& info = keyword_of(op);
    // argv0 target and argv0 invoked take one field on a manifest line, but the word itself picks
    // the operation, so the region stores none of it.
    const bool fixed_word = op == Op::Argv0Target || op == Op::Argv0Invoked;
    EXPECT_EQ(region::field_count(code), fixed_word ? 0 : info.fields);
    // find_keyword must return the very entry keyword_of gave, compared by address, so both
    // lookups read one table.
    EXPECT_EQ(find_keyword(info.word), &info);
    // Each field the launcher reads must have a name in the table, since reports describe stored
    // fields by these names.
    for (int f = 0; f < region::field_count(code); ++f)
      EXPECT_FALSE(info.field_names[f].empty()) << f;
  }
}

TEST(ManifestRow, RefusesWhatTheLauncherCouldNotDoFaithfully) {
  // An 85-byte run is short of a slot, so prepending it to @STORE@ tests the "follows '_'" rule;
  // an 86-byte run plus one more '_' tests that the message gives the run's whole length, 87.
  const std::string run85(85, '_'), run86(86, '_');
  struct Case {
    Keyword keyword;
    // Owned strings, not views, so a case can hold an embedded NUL: std::string("A\0B", 3) keeps
    // all three bytes, where the literal alone would end at the NUL.
    std::vector<std::string> fields;
    std::string message;
  } cases[] = {
      {Keyword::Target, {""}, "the target is empty"},
      {Keyword::Target, {"$HOME/bin/t"},
       "the target holds '$'; it is run as a plain path, in which no $NAME is "
       "expanded"},
      {Keyword::Target, {"C:x\\y.exe"},
       "the target \"C:x\\y.exe\" is neither an absolute path nor begins "
       "with @STORE@"},
      {Keyword::Target, {"\\x\\y.exe"},
       "the target \"\\x\\y.exe\" is neither an absolute path nor begins "
       "with @STORE@"},
      {Keyword::Set, {"", "x"}, "the variable name is empty"},
      // What options give as they stand is held to the rules of a row.
      {Keyword::Set, {"A B", "v"},
       "the variable name \"A B\" holds a space; a name holds no blank or "
       "control byte"},
      {Keyword::Unset, {"A\tB"},
       "the variable name \"A\tB\" holds byte 0x09; a name holds no blank or "
       "control byte"},
      {Keyword::AddFlag, {""}, "the flag is empty"},
      {Keyword::AppendFlag, {""}, "the flag is empty"},
      {Keyword::Chdir, {""}, "the directory is empty"},
      {Keyword::ClearEnv, {"A  B"}, "two spaces in a row; the names are separated by one space"},
      {Keyword::ClearEnv, {"A "}, "the field ends in a blank, which would be stored but cannot be seen; remove it"},
      {Keyword::Set, {"C", "x "},
       "the field ends in a blank, which would be stored but cannot be seen; "
       "remove it"},
      {Keyword::AppendFlag, {"a\rb"},
       "a field holds a carriage return, which no manifest line can"},
      {Keyword::Prefix, {"P", "\n", "a"},
       "a field holds a newline, which only a row's last field can"},
      {Keyword::Set, {"M", "a \nb"},
       "a line of the field ends in a blank, which would be stored but cannot "
       "be seen; remove it"},
      {Keyword::ClearEnv, {"HOME L*C"},
       "\"L*C\" holds a '*' before its end; a pattern is the beginning of names "
       "followed by one '*' (LC_*)"},
      {Keyword::ClearEnv, {"**"},
       "\"**\" holds a '*' before its end; a pattern is the beginning of names "
       "followed by one '*' (LC_*)"},
      {Keyword::Prefix, {"P", " ", "x"},
       "the separator \" \" holds a space, which only a row's last field can"},
      {Keyword::Target, {"sbin-tool/run"},
       "the target \"sbin-tool/run\" is neither an absolute path nor begins "
       "with @STORE@"},
      {Keyword::Target, {"~/x"},
       "the target \"~/x\" is neither an absolute path nor begins with @STORE@"},
      {Keyword::Target, {"./x"},
       "the target \"./x\" is neither an absolute path nor begins with @STORE@"},
      {Keyword::Unset, {"A=B"},
       "the variable name \"A=B\" holds '=', which would end it in the environment"},
      {Keyword::Prefix, {std::string("A\0B", 3), ":", "x"},
       "the variable name holds a NUL byte, which would end it in the environment"},
      {Keyword::Set, {"X", "a" + run86 + "b"},
       "a run of 86 '_' bytes would be taken for a slot; write @STORE@ for the "
       "install store"},
      {Keyword::AddFlag, {run85 + "@STORE@"}, "@STORE@ follows '_'; it must begin a path"},
      {Keyword::Set, {run86 + "_", "x"},
       "a run of 87 '_' bytes would be taken for a slot; write @STORE@ for the "
       "install store"},
      {Keyword::Suffix, {"X", run86, "x"},
       "a run of 86 '_' bytes would be taken for a slot; write @STORE@ for the "
       "install store"},
      {Keyword::Argv0, {"x" + run86},
       "a run of 86 '_' bytes would be taken for a slot; write @STORE@ for the "
       "install store"},
      {Keyword::Argv0, {""}, "argv0 needs target, invoked or a word"},
      {Keyword::Argv0, {"@STORE@/x"},
       "@STORE@ stands for the install store only in a target, a template or a flag"},
      {Keyword::Prefix, {"X", "@STORE@", "x"},
       "@STORE@ stands for the install store only in a target, a template or a flag"},
      {Keyword::Set, {"X", "$Y@STORE@/a"},
       "@STORE@ right after a $NAME reference would be read as part of the "
       "variable's name"},
      {Keyword::Chdir, {"$@STORE@"},
       "@STORE@ right after a $NAME reference would be read as part of the "
       "variable's name"},
      {Keyword::Set, {"X", "a/@STORE@"}, "@STORE@ follows '/'; it must begin a path"},
      {Keyword::Target, {"@STORE@.exe"},
       "@STORE@ is followed by '.'; it must end the text or be followed by "
       "'/', '\\', ':' or a space"},
      {Keyword::AppendFlag, {"@STORE@@STORE@"},
       "@STORE@ is followed by '@'; it must end the text or be followed by "
       "'/', '\\', ':' or a space"},
      {Keyword::SetDefault, {"X", "@STORE@_x"},
       "@STORE@ is followed by '_'; it must end the text or be followed by "
       "'/', '\\', ':' or a space"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      // The braces build the vector of views make_operation takes from the owned strings, which
      // stay alive for the call.
      make_operation(c.keyword, {c.fields.begin(), c.fields.end()});
      // Reached only when no RowError was thrown, which is itself a failure: each case must be
      // refused.
      ADD_FAILURE() << "accepted";
    } catch (const RowError& e) {
      // The whole message is compared, since the caller adds only where the row is and prints the
      // rest as it stands.
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// check_name_word is tested apart because make_operation takes no name row.
TEST(ManifestRow, ChecksTheWordOfANameRow) {
  struct Case {
    std::string word, message;
  } cases[] = {
      {"tool-1.2+x_y", ""},
      {"", "name needs a word"},
      {"a/b", "the name \"a/b\" holds '/'; use letters, digits and . _ + -"},
      {"a\tb", "the name \"a\tb\" holds byte 0x09; use letters, digits and . _ + -"},
      {"-a", "the name \"-a\" must begin with a letter or digit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    try {
      check_name_word(c.word);
      // An empty expected message marks a word that must pass; a word that wrongly passes lands
      // here with a non-empty message and fails.
      EXPECT_EQ(c.message, "");
    } catch (const RowError& e) {
      // The message quotes the word and names a bad byte as a character or, for a control byte, as
      // its hex value (0x09 for a tab).
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vostc::manifest
