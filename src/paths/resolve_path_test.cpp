// resolve_path walks up the path on views into the texts it has read;
// these cases follow links at every level on a real file system.
#include <gtest/gtest.h>
#include <unistd.h>

#include "launcher/failure.h"
#include "paths/self_location.h"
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
  } catch (const Failure& f) {
    EXPECT_EQ(to_string(f), "Unix.Unix_error(Unix.ELOOP, \"readlink\", \"" +
                                r + "/loop\")");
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
