/*
 * Tests the Windows store rules by their results: which paths is_windows_store takes as absolute
 * Windows paths, which STOREs check_new_windows_store refuses and with what message and status,
 * and which launcher kind each store kind suits. Each table row runs under SCOPED_TRACE of its
 * path, so a failing case names itself.
 */
#include "relocate/windows_store.h"

#include <gtest/gtest.h>

#include "toolkit/tool_error.h"

namespace vostc::relocate {
namespace {

// Drive paths with either separator, and UNC paths with both a server and a share, count. A
// drive-relative "C:store", a root-relative "\\store", a UNC path lacking its share or server, a
// digit as drive, and the empty string do not.
TEST(WindowsStore, WhatIsOne) {
  struct Case {
    const char* path;
    bool windows;
  } cases[] = {
      {"C:\\store", true},       {"d:/store", true},
      {"C:\\", true},            {"\\\\server\\share\\st", true},
      {"//server/share", true},  {"/opt/store", false},
      {"C:store", false},        {"\\store", false},
      {"\\\\server", false},     {"\\\\server\\", false},
      {"\\\\\\share\\x", false}, {"1:\\x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_windows_store(c.path), c.windows);
  }
}

// The refusals of a POSIX store, and the bytes no Windows name holds.
TEST(WindowsStore, RefusedBytes) {
  const std::string under = "begins with \\\\?\\, under which Windows reads "
                            "the '/' after a slot as part of a name; give it "
                            "as C:\\store or \\\\server\\share\\store";
  struct Case {
    // Each message leaves out the "STORE " prefix, which the loop adds when it compares.
    std::string path, message;
  } cases[] = {
      {"C:\\a;b", "holds ';', which would split every search path a "
                  "Windows launcher sets"},
      {"C:\\a:b", "holds ':' past its drive"},
      {"C:\\a\nb", "holds a newline byte"},
      {std::string("C:\\a\0b", 6), "holds a NUL byte"},
      {"C:\\a\tb", "holds a tab"},
      {"C:\\a\x1b", "holds a control byte, which no Windows file name can"},
      {"Z:\\w\\store$X", "holds '$', which the launcher would expand as a "
                         "variable wherever a template holds the store"},
      {"C:\\" + std::string(86, '_'),
       "holds a run of 86 '_', which the launcher would take for a slot "
       "never relocated and replace"},
      {"C:\\s\\", "ends in '\\'; give it without: every path after a slot "
                   "begins with its own separator"},
      {"C:/s/", "ends in '/'; give it without: every path after a slot "
                "begins with its own separator"},
      {"C:\\", "ends in '\\'; give it without: every path after a slot "
                "begins with its own separator"},
      {"C:\\a\"b", "holds '\"', which no Windows file name can"},
      {"C:\\a*", "holds '*', which no Windows file name can"},
      {"C:\\a?", "holds '?', which no Windows file name can"},
      {"C:\\<a", "holds '<', which no Windows file name can"},
      {"C:\\a>", "holds '>', which no Windows file name can"},
      {"C:\\a|b", "holds '|', which no Windows file name can"},
      {"\\\\?\\C:\\x", under},
      {"\\\\?\\UNC\\srv\\share\\x", under},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      check_new_windows_store(c.path);
      // Reached only when nothing was thrown, so an accepted path fails its case. A thrown
      // ToolError must carry both the exact message and the bad-usage status.
      ADD_FAILURE() << "accepted";
    } catch (const toolkit::ToolError& e) {
      EXPECT_EQ(e.what(), "STORE " + c.message);
      EXPECT_EQ(e.status(), toolkit::kBadUsage);
    }
  }
  // Spaces pass.
  EXPECT_NO_THROW(check_new_windows_store("C:\\Program Files\\x"));
  // A plain UNC path passes.
  EXPECT_NO_THROW(check_new_windows_store("\\\\srv\\share\\x"));
  // Forward slashes after a drive pass, as do parentheses, dots, hyphens, and an underscore short
  // of a long run.
  EXPECT_NO_THROW(check_new_windows_store("d:/pkg/s_t-1.2 (x86)"));
}

TEST(WindowsStore, KindMustMatchTheLauncher) {
  // An empty optional converts to false, so EXPECT_FALSE asserts that matched kinds give no fault.
  EXPECT_FALSE(store_kind_fault("C:\\store", true));
  EXPECT_FALSE(store_kind_fault("/opt/store", false));
  // The PE launcher's message quotes the POSIX store it was given.
  EXPECT_EQ(store_kind_fault("/opt/store", true),
            "a Windows launcher needs a Windows store such as C:\\store or "
            "\\\\server\\share\\store, not \"/opt/store\"");
  EXPECT_EQ(store_kind_fault("C:\\store", false),
            "a Windows store (\"C:\\store\") is only for Windows launchers");
}

}  // namespace
}  // namespace vostc::relocate
