// The check's rules that are its own, not the launcher's.
#include "relocate/tree_check.h"

#include <gtest/gtest.h>

#include <string>

namespace vostc::relocate {
namespace {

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
