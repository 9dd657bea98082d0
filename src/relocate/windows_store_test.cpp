#include "relocate/windows_store.h"

#include <gtest/gtest.h>

#include "toolkit/tool_error.h"

namespace vostc::relocate {
namespace {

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

TEST(WindowsStore, RefusedBytes) {
  for (std::string_view bad : {std::string_view("C:\\a;b"), std::string_view("C:\\a:b"),
                               std::string_view("C:\\a\nb"), std::string_view("C:\\a\0b", 6)}) {
    SCOPED_TRACE(std::string(bad));
    EXPECT_THROW(check_new_windows_store(bad), toolkit::ToolError);
  }
  EXPECT_NO_THROW(check_new_windows_store("C:\\Program Files\\x"));
  EXPECT_NO_THROW(check_new_windows_store("\\\\srv\\share\\x"));
}

TEST(WindowsStore, KindMustMatchTheLauncher) {
  EXPECT_FALSE(store_kind_fault("C:\\store", true));
  EXPECT_FALSE(store_kind_fault("/opt/store", false));
  EXPECT_EQ(store_kind_fault("/opt/store", true),
            "a Windows launcher needs a Windows store such as C:\\store or "
            "\\\\server\\share\\store, not \"/opt/store\"");
  EXPECT_EQ(store_kind_fault("C:\\store", false),
            "a Windows store (\"C:\\store\") is only for Windows launchers");
}

}  // namespace
}  // namespace vostc::relocate
