// The check's paths against the launcher's own: the store it falls back on
// and the text it makes of a stored path must be the launcher's, byte for
// byte, or the check would look at files no run uses.
#include "relocate/tree_check.h"

#include <gtest/gtest.h>

#include <string>

#include "env/fallback.h"
#include "support/bytes_print.h"

namespace vostc::relocate {
namespace {

const std::string P(86, '_');

TEST(TreeCheck, FallbackAndRewriteAreTheLaunchers) {
  // Paths in the form realpath gives, as the kernel names a running file.
  for (std::string real : {"/opt/pkg/bin/vostc", "/x/vostc", "/vostc",
                           "/a b/c/bin/py3", "/$HOME/bin/x", "/a/.x/bin/y"}) {
    SCOPED_TRACE(real);
    const FallbackRewriter launcher = expandFallback(P, real, HostKind::Posix);
    const std::string root = fallback_store(real);
    EXPECT_EQ(root, str(launcher.install_root()));
    for (std::string text :
         {std::string(), P, P + "/bin/x", "a" + P + "b", std::string(85, '_'),
          P + P + "/x", std::string(100, '_') + "/y", P + "_" + P,
          std::string("/opt/store/bin/x"), "/s" + std::string(171, '_')}) {
      SCOPED_TRACE(text);
      EXPECT_EQ(with_runs_as(text, P.size(), root), str(launcher(text)));
    }
  }
}

// As the kernel decides whether a run is privileged, which is what makes
// a launcher refuse its fallback.
TEST(TreeCheck, PrivilegeIsTheKernels) {
  struct Case {
    unsigned mode;
    bool nosuid, capabilities;
    std::string privilege;
  } cases[] = {
      {04755, false, false, "set-user-ID launcher"},
      {04711, false, true, "set-user-ID launcher"},
      {02755, false, false, "set-group-ID launcher"},
      {06755, false, false, "set-user-ID launcher"},
      {02745, false, false, ""},  // no group execute: a locking mark
      {0755, false, true, "launcher with file capabilities"},
      {04755, true, true, ""},
      {0755, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(privilege_of(c.mode, c.nosuid, c.capabilities), c.privilege);
  }
}

}  // namespace
}  // namespace vostc::relocate
