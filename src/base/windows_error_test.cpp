// Windows error codes in the fatal report: the common failures of a launch
// by their POSIX names, anything else by its own number.
#include "base/windows_error.h"

#include <gtest/gtest.h>

#include "launcher/failure_text.h"
#include "support/bytes_print.h"

namespace vostc {
namespace {

TEST(WindowsError, ReportLines) {
  struct Case {
    uint32_t code;
    const char* line;
  } cases[] = {
      {2, "Unix.Unix_error(Unix.ENOENT, \"execve\", \"C:\\\\x.exe\")"},
      {3, "Unix.Unix_error(Unix.ENOENT, \"execve\", \"C:\\\\x.exe\")"},
      {5, "Unix.Unix_error(Unix.EACCES, \"execve\", \"C:\\\\x.exe\")"},
      {193, "Unix.Unix_error(Unix.ENOEXEC, \"execve\", \"C:\\\\x.exe\")"},
      {206, "Unix.Unix_error(Unix.ENAMETOOLONG, \"execve\", \"C:\\\\x.exe\")"},
      {267, "Unix.Unix_error(Unix.ENOTDIR, \"execve\", \"C:\\\\x.exe\")"},
      // Unlisted, among them codes that are listed errno values too.
      {50, "Unix.Unix_error(Unix.EUNKNOWNERR 50, \"execve\", \"C:\\\\x.exe\")"},
      {20, "Unix.Unix_error(Unix.EUNKNOWNERR 20, \"execve\", \"C:\\\\x.exe\")"},
      {0xC0000005u,
       "Unix.Unix_error(Unix.EUNKNOWNERR -1073741819, \"execve\", \"C:\\\\x.exe\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(sv(to_string(windows_failure(c.code, "execve", "C:\\x.exe"))),
              c.line);
  }
}

}  // namespace
}  // namespace vostc
