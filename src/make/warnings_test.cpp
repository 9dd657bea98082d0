#include "make/warnings.h"

#include <gtest/gtest.h>

#include "manifest/row.h"

namespace vostc::make {
namespace {

using manifest::Keyword;

// A manifest written for the other kind of system: its store's paths go
// on with the other system's slash, or its search paths are joined with
// the other system's separator.
TEST(SystemWarnings, NameRowsWrittenForTheOtherKindOfSystem) {
  const std::string posix =
      "@STORE@/ goes on as the other system's paths do, but this is a Windows "
      "launcher; write @STORE@\\";
  const std::string windows =
      "@STORE@\\ goes on as the other system's paths do, but this is a Linux or "
      "macOS launcher; write @STORE@/";
  struct Case {
    bool windows;  // the launcher's kind
    Keyword keyword;
    std::vector<std::string_view> fields;
    std::string warning;  // empty: none
  } cases[] = {
      {false, Keyword::Target, {"@STORE@\\bin\\t.exe"}, windows},
      {false, Keyword::Set, {"P", "/x:@STORE@\\lib"}, windows},
      {false, Keyword::AddFlag, {"--root=@STORE@/a @STORE@\\b"}, windows},
      {false, Keyword::Prefix, {"PATH", ";", "/bin"},
       "the separator ';' is the other system's, but this is a Linux or macOS "
       "launcher, whose search paths are separated by ':'"},
      {true, Keyword::Target, {"@STORE@/bin/t"}, posix},
      {true, Keyword::Chdir, {"@STORE@/work"}, posix},
      {true, Keyword::Suffix, {"Path", ":", "C:\\x"},
       "the separator ':' is the other system's, but this is a Windows "
       "launcher, whose search paths are separated by ';'"},
      // Each system's own spelling, and what no slash follows.
      {false, Keyword::Prefix, {"PATH", ":", "@STORE@/bin"}, ""},
      {false, Keyword::Set, {"P", "@STORE@ \\x"}, ""},
      {true, Keyword::Prefix, {"Path", ";", "@STORE@\\bin"}, ""},
      {true, Keyword::Set, {"HOME", "@STORE@"}, ""},
      {true, Keyword::Set, {"U", "x=@STORE@:80"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields.back()) + (c.windows ? " (Windows)" : ""));
    WarningScan scan(c.windows);
    const std::vector<std::string> found =
        scan.check(manifest::make_operation(c.keyword, c.fields));
    EXPECT_EQ(found, c.warning.empty() ? std::vector<std::string>{}
                                       : std::vector<std::string>{c.warning});
  }
}

}  // namespace
}  // namespace vostc::make
