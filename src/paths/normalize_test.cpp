// normalize writes components out as it meets them and takes them back for
// "..": a table of the cases where that could go wrong.
#include <gtest/gtest.h>

#include "paths/path_text.h"
#include "support/bytes_print.h"

namespace vostc {
namespace {

// On Windows a ".." never takes back the last kept component, so D:\x\..\.. stops at D: and a/..
// stays a. On POSIX a ".." with nothing kept is dropped, so /../3 gives /3 and ../.. gives the
// empty path.
TEST(Normalize, Table) {
  struct Case {
    HostKind host;
    const char* in;
    const char* out;
  } cases[] = {
      {HostKind::Posix, "/a/./b//z/", "/a/b/z"},
      {HostKind::Posix, "a/../../b", "b"},
      {HostKind::Posix, "/x/../../y", "/y"},
      {HostKind::Posix, "/opt/pkg/bin/../3", "/opt/pkg/3"},
      {HostKind::Posix, "/../3", "/3"},
      {HostKind::Posix, "a\\b", "a/b"},
      {HostKind::Posix, "../..", ""},
      {HostKind::Posix, "/", "/"},
      {HostKind::Posix, "", ""},
      {HostKind::Posix, "abc/def/../../ghi/./jk/..", "ghi"},
      {HostKind::Posix, "\\a\\..\\b", "/b"},
      {HostKind::Cygwin, "/a\\b/../c", "/a/c"},
      {HostKind::Windows, "/a/b", "a\\b"},
      {HostKind::Windows, "D:\\x\\..\\..", "D:"},
      {HostKind::Windows, "a/..", "a"},
      {HostKind::Windows, "D:\\x\\bin\\..\\3", "D:\\x\\3"},
      {HostKind::Windows, "a/b/c/../../d", "a\\d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normalize(c.in, c.host), c.out);
  }
}

// dirname_within and basename_within must agree with the copying dirname and basename wherever
// they return a view of the path.
TEST(Normalize, ViewsOfDirnameAndBasenameMatchTheCopies) {
  const char* paths[] = {"/a/b", "/a", "a", "", "//a//b//", "/", "a/",
                         "D:\\a\\b", "D:x", "D:", "\\\\srv\\share"};
  for (HostKind h : {HostKind::Posix, HostKind::Windows, HostKind::Cygwin}) {
    for (const char* p : paths) {
      SCOPED_TRACE(p);
      const Bytes d = dirname_within(p, h);
      if (!d.empty()) {
        EXPECT_EQ(d, dirname(p, h));
      } else {
        // An empty view comes only from a Windows drive path whose rest has no directory, such as
        // D:x or D:, where dirname builds D:. as new text instead.
        EXPECT_EQ(h, HostKind::Windows);
      }
      EXPECT_EQ(basename_within(p, h), basename(p, h));
    }
  }
}

}  // namespace
}  // namespace vostc
