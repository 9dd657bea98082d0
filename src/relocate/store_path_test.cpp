/*
 * Tests the store path rules. Rejected paths must throw ToolError with the exact message and the
 * bad-usage status. names_store must drop only trailing slashes. holds_padded must accept '/'
 * padding alone around the old store, on either or both sides. Most slots in the padding cases are
 * 86 bytes long, the length of one slot.
 */
#include "relocate/store_path.h"

#include <gtest/gtest.h>

#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;
namespace {

// Each rejected case breaks only the rule its message names, once the earlier checks have passed.
// "/opt/a$HOME/s", for example, has no ':' and so reaches the '$' test.
TEST(StorePath, RejectsWhatNoStoreCanBe) {
  struct Case {
    std::string path, message;
  } cases[] = {
      {"opt/pkg", "STORE must be an absolute path, not \"opt/pkg\""},
      {"", "STORE must be an absolute path, not \"\""},
      {std::string("/a\0b", 4), "STORE holds a NUL byte"},
      {"/a\nb", "STORE holds a newline byte"},
      {"/opt/a:b", "STORE holds ':', which would split every search path "
                   "the launcher sets"},
      {"/opt/a$HOME/s", "STORE holds '$', which the launcher would expand as a "
                        "variable wherever a template holds the store"},
      {"/opt/" + std::string(86, '_'),
       "STORE holds a run of 86 '_', which the launcher would take for a slot "
       "never relocated and replace"},
      {"/opt/s/", "STORE ends in '/'; give it without: every path after a slot "
                  "begins with its own '/'"},
      {"/", "STORE ends in '/'; give it without: every path after a slot "
            "begins with its own '/'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      check_new_store_path(c.path);
      // Reached only when check_new_store_path returned without throwing.
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
      // The whole message is compared, so any change to its wording must be matched here.
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.status(), kBadUsage);
    }
  }
  // No length limit of its own, and spaces are bytes like any other.
  EXPECT_NO_THROW(check_new_store_path("/with space/" + std::string(300, 'a')));
  // Eighty-five '_' fall one short of a slot's run, so they are allowed.
  EXPECT_NO_THROW(check_new_store_path("/opt/" + std::string(85, '_')));
  // The old store of a launcher relocated with a ':' can still be named.
  EXPECT_NO_THROW(check_store_path("/opt/a:b", "OLD (--from)"));
}

// Trailing slashes are ignored on either side, but a leading "//" or a path that is a prefix of
// the other does not match.
TEST(StorePath, AnOldStoreNamesTheRecordedOneTrailingSlashesAside) {
  struct Case {
    std::string old, recorded;
    bool names;
  } cases[] = {
      {"/opt/pkg", "/opt/pkg", true},   {"/opt/pkg/", "/opt/pkg", true},
      {"/opt/pkg", "/opt/pkg//", true}, {"/opt", "/opt/pkg", false},
      {"/opt/pk", "/opt/pkg", false},   {"//opt/pkg", "/opt/pkg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.old + " " + c.recorded);
    EXPECT_EQ(names_store(c.old, c.recorded), c.names);
  }
}

TEST(StorePath, FindsAnOldStoreInItsPadding) {
  // A single NUL on each side of the store must not count as padding.
  const std::string nul(1, '\0');
  // s(n) is n '/' bytes; s(78) + "/opt/pkg" fills 86 bytes.
  auto s = [](std::size_t n) { return std::string(n, '/'); };
  // In the false cases, either the bytes beside the match are not all '/' (as with "/bin" after
  // the store, or an 'x' before it), or old never occurs in the slot at all (as with "/opt/pkg/"
  // against a slot that ends in "/opt/pkg").
  struct Case {
    std::string slot, old;
    bool holds;
  } cases[] = {
      {s(78) + "/opt/pkg", "/opt/pkg", true},
      {"/opt/pkg" + s(78), "/opt/pkg", true},
      {s(40) + "/opt/pkg" + s(38), "/opt/pkg", true},
      // NUL bytes would end every path at the store: no padding.
      {"/opt/pkg" + std::string(78, '\0'), "/opt/pkg", false},
      {nul + "/opt/pkg" + nul, "/opt/pkg", false},
      {"//srv/pkg" + s(77), "//srv/pkg", true},
      {"/opt/pkg", "/opt/pkg", true},
      {s(77) + "/opt/pkg/", "/opt/pkg/", true},
      {s(78) + "/opt/pkg", "/pkg", false},
      {s(74) + "/opt/pkg/bin", "/opt/pkg", false},
      {s(77) + "x/opt/pkg", "/opt/pkg", false},
      {s(78) + "/opt/pkg", "/opt/pkg/", false},
      {"/opt", "/opt/pkg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    // Checked through the public function only, so is_padding's handling of empty sides shows in
    // the flush cases.
    EXPECT_EQ(holds_padded(c.slot, c.old), c.holds);
  }
}

}  // namespace
}  // namespace vostc::relocate
