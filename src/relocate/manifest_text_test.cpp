#include "relocate/manifest_text.h"

#include <gtest/gtest.h>

#include "relocate/region_fixture.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;
namespace {

using region::Op;

// One operation of every kind, slots in several fields.
std::vector<region::OwnedOperation> every_op(const std::string& slot) {
  using fixture::op;
  return {
      op(Op::Target, {"@STORE@/bin/prog"}, slot),
      op(Op::Set, {"HOME", "@STORE@ and $HOME"}, slot),
      op(Op::Set, {"EMPTY", ""}, slot),
      op(Op::SetDefault, {"LANG", "C.UTF-8"}, slot),
      op(Op::Unset, {"TMP"}, slot),
      op(Op::Prefix, {"PATH", ":", "@STORE@/bin:@STORE@/sbin"}, slot),
      op(Op::Suffix, {"FLAGS", " ", "-v"}, slot),
      op(Op::AddFlag, {"--root=@STORE@"}, slot),
      op(Op::AppendFlag, {"two words"}, slot),
      op(Op::Argv0Target, {}, slot),
      op(Op::Argv0Invoked, {}, slot),
      op(Op::Argv0Word, {"prog"}, slot),
      op(Op::Chdir, {"@STORE@/work"}, slot),
  };
}

const std::string kRows =
    "target @STORE@/bin/prog\n"
    "set HOME @STORE@ and $HOME\n"
    "set EMPTY\n"
    "set-default LANG C.UTF-8\n"
    "unset TMP\n"
    "prefix PATH : @STORE@/bin:@STORE@/sbin\n"
    "suffix FLAGS   -v\n"
    "add-flag --root=@STORE@\n"
    "append-flag two words\n"
    "argv0 target\n"
    "argv0 invoked\n"
    "argv0 prog\n"
    "chdir @STORE@/work\n";

TEST(ManifestText, ShowsEveryRowWithItsSlotsAsStore) {
  const std::string store = "/srv/long store/" + std::string(90, 's');
  const std::string padded = std::string(70, '/') + "/old/pkg" +
                             std::string(7, '\0') + "\n";
  struct Case {
    const char* what;
    region::Region region;
    std::string store_row;
  } cases[] = {
      {"placeholder", fixture::region_of(every_op(fixture::kPlaceholder)),
       "# store: none; falls back on ../3 beside the launcher\n"},
      {"recorded", fixture::region_of(every_op(store), store),
       "# store: " + store + "\n"},
      {"written in place", fixture::region_of(every_op(padded)),
       "# store: written in place: \"" + std::string(70, '/') +
           "/old/pkg\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x0a\"\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(manifest_text(c.region, map_slots(c.region)), kRows + c.store_row);
  }
}

TEST(ManifestText, RefusesAFieldNoRowCanHold) {
  const region::Region region = fixture::region_of(
      {fixture::op(Op::Target, {"/bin/prog"}),
       fixture::op(Op::Set, {"A", "line\nbreak"})});
  try {
    manifest_text(region, map_slots(region));
    ADD_FAILURE() << "shown";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "op 2 (set A) holds a newline byte, which no "
                           "manifest row can show");
  }
}

}  // namespace
}  // namespace vostc::relocate
