// resolve_path walks up the path on views into the texts it has read;
// these cases follow links at every level on a real file system.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "paths/self_location.h"
#include "support/bytes_print.h"
#include "support/failure_catch.h"
#include "support/temp_tree.h"

namespace vostc {
namespace {

using vostc::testing::TempDir;

TEST(ResolvePath, FollowsLinksAtEveryLevel) {
  TempDir t;
  const std::string r = t.path();
  testing::write_file(t / "opt/pkg/bin/vostc", "");
  testing::write_file(t / "opt/pkg/libexec/vostc", "");
  testing::write_file(t / "srv/pkg-1/bin/vostc", "");
  ASSERT_EQ(symlink((r + "/opt/pkg/bin/vostc").c_str(), (t / "abs").c_str()), 0);
  ASSERT_EQ(symlink("../libexec/vostc", (t / "opt/pkg/bin/rel").c_str()), 0);
  ASSERT_EQ(symlink((r + "/srv/pkg-1").c_str(), (t / "dirlink").c_str()), 0);
  ASSERT_EQ(symlink("abs", (t / "chain").c_str()), 0);
  ASSERT_EQ(symlink("loop", (t / "loop").c_str()), 0);
  struct Case {
    std::string in, out;
  } cases[] = {
      {r + "/abs", r + "/opt/pkg/bin/vostc"},
      {r + "/opt/pkg/bin/rel", r + "/opt/pkg/libexec/vostc"},
      {r + "/dirlink/bin/vostc", r + "/srv/pkg-1/bin/vostc"},
      {r + "/chain", r + "/opt/pkg/bin/vostc"},
      {"bin/../bin/vostc", r + "/opt/pkg/bin/vostc"},
      {"../pkg/./bin//rel", r + "/opt/pkg/libexec/vostc"},
      {r + "/opt/./pkg/bin/vostc", r + "/opt/./pkg/bin/vostc"},
      {r + "//opt//pkg/bin/", r + "/opt/pkg/bin"},
      {r + "/no/such/file", r + "/no/such/file"},
      {"/", "/"},
      {"//", "//"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(resolve_path(c.in, r + "/opt/pkg", HostKind::Posix), c.out);
  }
  try {
    resolve_path(r + "/loop", "/", HostKind::Posix);
    ADD_FAILURE() << "a link to itself resolved";
  } catch (const testing::CaughtFailure& f) {
    EXPECT_EQ(f.text, "Unix.Unix_error(Unix.ELOOP, \"readlink\", \"" + r +
                          "/loop\")");
  }
}

// A ".." in a relative target after a linked directory goes where the
// system goes: to the parent of that directory's real location. Without a
// link before it, the lexical result stands.
TEST(ResolvePath, ParentAfterALinkedDirectoryIsTheRealParent) {
  TempDir t;
  const std::string r = t.path();
  testing::write_file(t / "R/bin/vostc", "");
  testing::write_file(t / "top/R/bin/vostc", "");  // the lexical decoy
  std::filesystem::create_directories(t / "real/a/b");
  ASSERT_EQ(symlink("../real/a/b", (t / "top/link_to_b").c_str()), 0);
  ASSERT_EQ(symlink("../../../R/bin/vostc", (t / "real/a/b/L").c_str()), 0);
  // A link in the target itself, followed by "..".
  ASSERT_EQ(symlink("x/../../R/bin/vostc", (t / "top/M").c_str()), 0);
  ASSERT_EQ(symlink("../real/a/b", (t / "top/x").c_str()), 0);
  // A link to a link, then "..": the parent is that of the last target.
  ASSERT_EQ(symlink("link_to_b", (t / "top/chain").c_str()), 0);
  ASSERT_EQ(symlink("chain/../../../R/bin/vostc", (t / "top/N").c_str()), 0);
  // A plain directory before "..": the lexical result.
  ASSERT_EQ(symlink("../top/R/../R/bin/vostc", (t / "top/P").c_str()), 0);
  struct Case {
    std::string in, out;
  } cases[] = {
      {r + "/top/link_to_b/L", r + "/R/bin/vostc"},
      {"top/link_to_b/L", r + "/R/bin/vostc"},
      {r + "/top/M", r + "/real/R/bin/vostc"},
      {r + "/top/N", r + "/R/bin/vostc"},
      {r + "/top/P", r + "/top/R/bin/vostc"},
      // A relative input is walked as the system walks it too.
      {"top/link_to_b/../../../R/bin/vostc", r + "/R/bin/vostc"},
      {"./top/./link_to_b//../b/../../../R/bin/vostc", r + "/R/bin/vostc"},
      {"top/x/../../../R/bin/vostc", r + "/R/bin/vostc"},
      {"top/M", r + "/real/R/bin/vostc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(resolve_path(c.in, r, HostKind::Posix), c.out);
  }
}

// Links that each name the one before them followed by "..", A_i ->
// A_{i-1}/../bin: resolving one needs the resolution of the one before, 38
// deep, within the bound on links followed; past the bound it is a loop.
// The resolution is a loop over a work list, not a recursion, so its stack
// does not grow with the depth.
TEST(ResolvePath, ChainsOfLinksThroughTheOneBefore) {
  TempDir t;
  const std::string r = t.path();
  testing::write_file(t / "bin/vostc", "");
  std::filesystem::create_directories(t / "A_0");
  for (int i = 1; i <= 45; ++i)
    ASSERT_EQ(symlink(("A_" + std::to_string(i - 1) + "/../bin").c_str(),
                      (t / ("A_" + std::to_string(i))).c_str()),
              0);
  struct Case {
    int links;
    bool loops;
  } cases[] = {{1, false}, {2, false}, {38, false}, {40, false}, {41, true},
               {45, true}};
  for (const Case& c : cases) {
    const std::string in = t / ("A_" + std::to_string(c.links) + "/vostc");
    SCOPED_TRACE(in);
    try {
      EXPECT_EQ(resolve_path(in, "/", HostKind::Posix), r + "/bin/vostc");
      EXPECT_FALSE(c.loops);
    } catch (const testing::CaughtFailure& f) {
      EXPECT_TRUE(c.loops) << f.text;
      EXPECT_EQ(f.text.rfind("Unix.Unix_error(Unix.ELOOP, \"readlink\", \"" + r +
                                 "/A_", 0),
                0u)
          << f.text;
    }
  }
}

// A drive-relative path has no root above it: its dirname is itself again.
TEST(ResolvePath, WindowsDriveRelativePathsEnd) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"D:", "D:"},
      {"D:x", "D:x"},
      {"D:a\\b", "D:a\\b"},
      {"D:a\\b\\", "D:a\\b"},
      {"D:\\a\\b", "D:\\a\\b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(resolve_path(c.in, "C:\\cwd", HostKind::Windows), c.out);
  }
}

// A path in the form the system writes is taken as already resolved; every
// other form still has its links followed.
TEST(ResolvePath, SystemResolvedPathsAreTrustedOnlyInPlainForm) {
  TempDir t;
  const std::string r = t.path();
  testing::write_file(t / "real/x", "");
  ASSERT_EQ(symlink((r + "/real").c_str(), (t / "link").c_str()), 0);
  struct Case {
    std::string in, out;
  } cases[] = {
      {r + "/link/x", r + "/link/x"},
      {r + "/link/./x", r + "/real/./x"},
      {r + "/link//x", r + "/real/x"},
      {r + "/link/x/", r + "/real/x"},
      {r + "/link/x (deleted)", r + "/real/x (deleted)"},
      {"link/x", r + "/real/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(resolve_resolved_path(c.in, r, HostKind::Posix), c.out);
  }
}

}  // namespace
}  // namespace vostc
