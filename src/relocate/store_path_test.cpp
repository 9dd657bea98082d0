#include "relocate/store_path.h"

#include <gtest/gtest.h>

#include "relocate/tool_error.h"

namespace vostc::relocate {
namespace {

std::string slashes(std::size_t n) { return std::string(n, '/'); }

TEST(StorePath, RejectsWhatNoSlotCanHold) {
  struct Case {
    std::string path, message;
  } cases[] = {
      {"opt/pkg", "STORE must be an absolute path, not \"opt/pkg\""},
      {"", "STORE must be an absolute path, not \"\""},
      {"/" + std::string(86, 'a'),
       "STORE is 87 bytes long; a launcher slot holds at most 86"},
      {std::string("/a\0b", 4), "STORE holds a NUL byte"},
      {"/a\nb", "STORE holds a newline byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      check_store_path(c.path, "STORE");
      ADD_FAILURE() << "accepted";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.status(), kBadUsage);
    }
  }
  EXPECT_NO_THROW(check_store_path("/" + std::string(85, 'a'), "STORE"));
}

TEST(StorePath, ANewStoreMayNotHoldAColon) {
  try {
    check_new_store_path("/opt/a:b");
    ADD_FAILURE() << "accepted";
  } catch (const ToolError& e) {
    EXPECT_STREQ(e.what(), "STORE holds ':', which would split every search "
                           "path the launcher sets");
    EXPECT_EQ(e.status(), kBadUsage);
  }
  // The old store of a launcher relocated that way can still be named.
  EXPECT_NO_THROW(check_store_path("/opt/a:b", "OLD (--from)"));
  EXPECT_NO_THROW(check_new_store_path("/opt/a-b"));
}

TEST(StorePath, PadsWithSlashesToTheSlotLength) {
  const std::string a84(84, 'a'), a85(85, 'a');
  struct Case {
    std::string path, padded;
  } cases[] = {
      {"/opt/pkg", slashes(78) + "/opt/pkg"},
      {"/", slashes(86)},
      {"/" + a85, "/" + a85},  // fills the slot
      // One byte of padding in front would make exactly two leading
      // slashes, and a store that begins with two must keep them.
      {"/" + a84, "/" + a84 + "/"},
      {"//srv/pkg", "//srv/pkg" + slashes(77)},
      {"///srv/pkg", slashes(79) + "srv/pkg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(padded_store(c.path), c.padded);
  }
}

}  // namespace
}  // namespace vostc::relocate
