// POSIX systems replace the launcher with its target: one execve.
#include <unistd.h>

#include <errno.h>

#include "base/failure.h"
#include "launcher/launcher.h"

namespace vostc {

// A POSIX environment holds NAME=VALUE entries only, and the map takes
// them all.
Slice<Bytes> passed_through_entries() { return {}; }

void exec_plan(Plan& plan) {
  // Every view points at NUL-terminated storage (see Plan), so the system
  // gets the strings where they already are.
  Array<char*> argv(plan.argv.size() + 1);
  for (Bytes arg : plan.argv) argv.push_back(const_cast<char*>(arg.data()));
  argv.push_back(nullptr);
  plan.envList.entries.push_back(nullptr);
  if (plan.has_chdir) {
    if (plan.chdir.contains('\0'))
      fail(Failure::unix_error(ENOENT, "chdir", plan.chdir));
    if (chdir(plan.chdir.data()) != 0) uerror("chdir", plan.chdir);
  }
  execve(plan.target.data(), argv.data(),
         const_cast<char* const*>(plan.envList.entries.data()));
  uerror("execve", plan.target);
}

}  // namespace vostc
