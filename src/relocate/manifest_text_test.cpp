/*
 * Tests manifest_text: every kind of operation shown with its slots as @STORE@, under each store
 * state and both hosts; the refusal of a newline before a last field; and a round trip in which
 * every value vostc-make's operations accept is shown and parsed back to the same operation, field
 * texts and slots.
 */
#include "relocate/manifest_text.h"

#include <gtest/gtest.h>

#include "manifest/manifest_file.h"
#include "manifest/row.h"
#include "relocate/region_fixture.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;
namespace {

using region::Op;

// One operation of every kind, slots in several fields.
std::vector<region::OwnedOperation> every_op(std::string_view slot) {
  using fixture::op;
  // The fixture puts `slot` into each @STORE@ of a field, so one list serves every store state,
  // and fields without @STORE@ hold no slot.
  return {
      op(Op::Target, {"@STORE@/bin/prog"}, slot),
      op(Op::Set, {"HOME", "@STORE@ and $HOME"}, slot),
      op(Op::Set, {"EMPTY", ""}, slot),
      op(Op::SetDefault, {"LANG", "C.UTF-8"}, slot),
      op(Op::SetIfEmpty, {"TERM", "dumb"}, slot),
      op(Op::Set, {"MOTD", "\nline @STORE@\n"}, slot),
      op(Op::AddFlag, {"two\nlines"}, slot),
      op(Op::Unset, {"TMP"}, slot),
      op(Op::Prefix, {"PATH", ":", "@STORE@/bin:@STORE@/sbin"}, slot),
      op(Op::Suffix, {"FLAGS", " ", "-v"}, slot),
      op(Op::AddFlag, {"--root=@STORE@"}, slot),
      op(Op::AppendFlag, {"two words"}, slot),
      op(Op::Argv0Target, {}, slot),
      op(Op::Argv0Invoked, {}, slot),
      op(Op::Argv0Word, {"prog"}, slot),
      op(Op::Chdir, {"@STORE@/work"}, slot),
      op(Op::ClearEnv, {"HOME LC_*"}, slot),
  };
}

// "set EMPTY" has its empty last field left out. MOTD's field "\nline @STORE@\n" is written as
// "\n|line @STORE@\n|", because each newline is followed by '|'; with the row's own newline this
// gives "set MOTD", "|line @STORE@" and "|". In "suffix FLAGS   -v" the separator " " sits between
// two joining spaces.
const std::string kRows =
    "target @STORE@/bin/prog\n"
    "set HOME @STORE@ and $HOME\n"
    "set EMPTY\n"
    "set-default LANG C.UTF-8\n"
    "set-if-empty TERM dumb\n"
    "set MOTD\n"
    "|line @STORE@\n"
    "|\n"
    "add-flag two\n"
    "|lines\n"
    "unset TMP\n"
    "prefix PATH : @STORE@/bin:@STORE@/sbin\n"
    "suffix FLAGS   -v\n"
    "add-flag --root=@STORE@\n"
    "append-flag two words\n"
    "argv0 target\n"
    "argv0 invoked\n"
    "argv0 prog\n"
    "chdir @STORE@/work\n"
    "clear-env HOME LC_*\n";

TEST(ManifestText, ShowsEveryRowWithItsSlotsAsStore) {
  // A store longer than the 86-byte slots of the fixture's placeholder, with a space in it, shows
  // that the recorded row prints it whole and unquoted.
  const std::string store = "/srv/long store/" + std::string(90, 's');
  // Text another installer wrote in place, NUL-padded and ending in a newline, which quoted_bytes
  // must show as \x00 and \x0a escapes within one quoted line.
  const std::string padded = std::string(70, '/') + "/old/pkg" +
                             std::string(7, '\0') + "\n";
  struct Case {
    const char* what;
    region::Region region;
    std::string store_row;
    HostKind host = HostKind::Posix;
  } cases[] = {
      {"placeholder", fixture::region_of(every_op(fixture::kPlaceholder)),
       "# store: none; falls back on ../3 beside the launcher\n"},
      {"placeholder, Windows",
       fixture::region_of(every_op(fixture::kPlaceholder)),
       "# store: none; falls back on ..\\3 beside the launcher\n",
       HostKind::Windows},
      {"recorded", fixture::region_of(every_op(store), store),
       "# store: " + store + "\n"},
      {"written in place", fixture::region_of(every_op(padded)),
       "# store: written in place: \"" + std::string(70, '/') +
           "/old/pkg\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x0a\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the store comment differs between cases; the rows are the same, because every slot is
    // shown as @STORE@ whatever it holds.
    EXPECT_EQ(manifest_text(c.region, map_slots(c.region), c.host),
              kRows + c.store_row);
  }
}

// A prefix's separator is not its last field, so a newline in it has no '|' line to go on, and the
// message names op 2 with its variable, "prefix A".
TEST(ManifestText, RefusesAFieldNoRowCanHold) {
  const region::Region region = fixture::region_of(
      {fixture::op(Op::Target, {"/bin/prog"}),
       fixture::op(Op::Prefix, {"A", "\n", "x"})});
  try {
    manifest_text(region, map_slots(region));
    ADD_FAILURE() << "shown";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "op 2 (prefix A) holds a newline byte before its "
                           "last field, which no manifest row can show");
  }
}

// What an option of vostc-make takes is either refused, saying what is
// wrong, or shown by --show as a row that reads back as the same operation.
TEST(ManifestText, EveryValueAnOptionTakesReadsBackFromShow) {
  using manifest::Keyword;
  // The end of the refusal for a leading space, joined after each field's text.
  const std::string space_first =
      "\" begins with a space, which no row can hold: fields are separated "
      "by one space";
  struct Case {
    Keyword keyword;
    std::vector<std::string> fields;
    std::string refusal;  // empty: taken, and read back
  } cases[] = {
      {Keyword::Target, {"/opt/a b/prog"}, ""},
      {Keyword::Target, {"C:\\Program Files\\x\\x.exe"}, ""},
      {Keyword::Target, {"@STORE@ x/bin/t"}, ""},
      {Keyword::Target, {" /x"}, "the field \" /x" + space_first},
      {Keyword::Set, {"A", ""}, ""},
      {Keyword::Set, {"A", "\tx  y #z"}, ""},
      {Keyword::Set, {"A", " x"}, "the field \" x" + space_first},
      {Keyword::SetDefault, {"A", "x"}, ""},
      {Keyword::SetDefault, {"A", ""},
       "the template is empty, which no row can hold; leave the row out"},
      {Keyword::Unset, {"A"}, ""},
      {Keyword::Prefix, {"A", "\t", "@STORE@/b"}, ""},
      {Keyword::Prefix, {"A", "", "x"},
       "the separator is empty, which no row can hold (it would be two "
       "spaces in a row); write set NAME TEMPLATE$NAME"},
      {Keyword::Suffix, {"A", ":", ""},
       "the template is empty, which no row can hold; leave the row out"},
      {Keyword::AddFlag, {"a  b\t c"}, ""},
      {Keyword::AddFlag, {" x"}, "the field \" x" + space_first},
      {Keyword::AppendFlag, {"#x"}, ""},
      {Keyword::Argv0, {"my prog"}, ""},
      {Keyword::Argv0, {"invoked"}, ""},
      {Keyword::Argv0, {"Target"}, ""},
      {Keyword::Argv0, {" x"}, "the field \" x" + space_first},
      {Keyword::Chdir, {"@STORE@ dir"}, ""},
      {Keyword::Chdir, {" x"}, "the field \" x" + space_first},
      {Keyword::ClearEnv, {""}, ""},
      {Keyword::ClearEnv, {"HOME TERM"}, ""},
      {Keyword::ClearEnv, {" A"}, "the field \" A" + space_first},
      {Keyword::ClearEnv, {"A  B"},
       "two spaces in a row; the names are separated by one space"},
  };
  for (const Case& c : cases) {
    // The views point into c.fields, which outlives each pass of the loop.
    const std::vector<std::string_view> fields(c.fields.begin(), c.fields.end());
    SCOPED_TRACE(std::string(manifest::keyword_info(c.keyword).word) + " [" +
                 (c.fields.empty() ? "" : c.fields.back()) + "]");
    region::OwnedOperation op;
    try {
      // The refusal is compared exactly, so each case pins what vostc-make tells its user.
      op = manifest::make_operation(c.keyword, fields);
    } catch (const manifest::RowError& e) {
      EXPECT_EQ(e.what(), c.refusal);
      continue;
    }
    // Reaching here means the value was taken, so a case that expected a refusal fails.
    EXPECT_EQ(c.refusal, "") << "taken";
    const region::Region region = fixture::region_of({op});
    const std::string shown = manifest_text(region, map_slots(region));
    // Parsing what --show printed must give one row with the same operation, field texts and slot
    // positions; a space or '#' that changed the parse would show up here.
    const manifest::ManifestFile back = manifest::parse_manifest(shown);
    ASSERT_EQ(back.rows.size(), 1u) << shown;
    EXPECT_EQ(back.rows[0].op.op, op.op) << shown;
    ASSERT_EQ(back.rows[0].op.fields.size(), op.fields.size()) << shown;
    for (std::size_t f = 0; f < op.fields.size(); ++f) {
      EXPECT_EQ(back.rows[0].op.fields[f].text, op.fields[f].text) << shown;
      EXPECT_EQ(back.rows[0].op.fields[f].slots, op.fields[f].slots) << shown;
    }
  }
}

}  // namespace
}  // namespace vostc::relocate
