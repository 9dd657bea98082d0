// The check's rules that are its own, not the launcher's.
#include "relocate/tree_check.h"

#include <gtest/gtest.h>

#include <string>

#include "relocate/region_fixture.h"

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

// A path is absolute by the rules of the system the check runs on, and a
// launcher made for the other kind of system is only noted. No path here
// exists, so an absolute one is found missing and a relative one is noted.
TEST(TreeCheck, PathsFollowTheRulesOfTheSystemItRunsOn) {
  using fixture::op;
  using fixture::region_of;
  struct Case {
    HostKind host;
    bool windows_launcher;
    std::string chdir;
    std::string line;  // the first, after "L: "
  } cases[] = {
      {HostKind::Windows, true, "C:\\vostc-none",
       "its chdir directory C:\\vostc-none does not exist; create it, or remake "
       "the launcher with another chdir"},
      {HostKind::Windows, true, "\\\\srv\\vostc-none",
       "its chdir directory \\\\srv\\vostc-none does not exist; create it, or "
       "remake the launcher with another chdir"},
      {HostKind::Windows, true, "C:vostc-none",
       "note: its chdir directory C:vostc-none is relative to the caller's "
       "working directory; not checked"},
      {HostKind::Windows, true, "\\vostc-none",
       "note: its chdir directory \\vostc-none is relative to the caller's "
       "working directory; not checked"},
      {HostKind::Posix, false, "C:\\vostc-none",
       "note: its chdir directory C:\\vostc-none is relative to the caller's "
       "working directory; not checked"},
      {HostKind::Posix, true, "C:\\vostc-none",
       "note: a Windows launcher; its paths are not checked on this system"},
      {HostKind::Windows, false, "/vostc-none",
       "note: a launcher for POSIX systems; its paths are not checked on this "
       "system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chdir);
    const region::Region region = region_of(
        {op(region::Op::Chdir, {c.chdir}), op(region::Op::Target, {"/bin/true"})});
    const std::vector<CheckLine> lines =
        check_launcher("L", "/vostc-none/bin/L", region, c.windows_launcher, "", c.host);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, "L: " + c.line);
  }
}

}  // namespace
}  // namespace vostc::relocate
