// The launcher as a user meets it: the built executable in a temporary
// install tree, run with exact arguments and environment.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

TEST(Launch, WhereModePrintsTheTargetUnderTheFallbackRoot) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  RunResult r = run({launcher, {launcher, "----where"}, {}, "", {}});
  EXPECT_EQ(r.out, tmp / "R/3/i/vost-ecbbc26e/bin/vostc.exe\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace vostc::testing
