/*
 * Checks split_last on both systems' path forms, passing the host kind so that every form runs on
 * any machine.
 */
#include "toolkit/path_split.h"

#include <gtest/gtest.h>

#include <string>

namespace vostc::toolkit {
namespace {

struct SplitCase {
  HostKind host;
  std::string_view path, dir, name;
};

TEST(PathSplit, SplitsAtTheLastSeparatorOfEachKind) {
  // On POSIX a backslash is an ordinary name character, so C:\a does not split; the share path's
  // directory keeps no separator, since it is neither at 0 nor after a drive.
  const SplitCase cases[] = {
      {HostKind::Posix, "/a/b", "/a", "b"},
      {HostKind::Posix, "/a", "/", "a"},
      {HostKind::Posix, "a", "", "a"},
      {HostKind::Posix, "a/", "a", ""},
      {HostKind::Posix, "a\\b", "", "a\\b"},
      {HostKind::Posix, "C:\\a", "", "C:\\a"},
      {HostKind::Windows, "C:\\a\\b", "C:\\a", "b"},
      {HostKind::Windows, "C:\\a", "C:\\", "a"},
      {HostKind::Windows, "C:/a/b\\c", "C:/a/b", "c"},
      {HostKind::Windows, "\\a", "\\", "a"},
      {HostKind::Windows, "C:a", "C:", "a"},
      {HostKind::Windows, "a", "", "a"},
      {HostKind::Windows, "\\\\srv\\share\\x.exe", "\\\\srv\\share", "x.exe"},
  };
  for (const SplitCase& c : cases) {
    // The trace names the host, as one path can appear under both.
    SCOPED_TRACE(std::string(c.path) + (is_windows(c.host) ? " (Windows)" : " (POSIX)"));
    const auto [dir, name] = split_last(c.path, c.host);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(name, c.name);
  }
}

}  // namespace
}  // namespace vostc::toolkit
