// vostc-manifest as the build runs it: a bad manifest fails with the file
// and line of its mistake, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

TEST(ManifestTool, NamesTheFileAndLineOfAMistakeAndWritesNothing) {
  TempDir tmp;
  // The output path must be absent after every case; no case creates it, so a file left by an
  // earlier case would also fail the check.
  const std::string manifest = tmp / "my.manifest", out = tmp / "data.inc";
  struct Case {
    std::string text;
    std::vector<std::string> name_option;
    // The exact standard error expected: the manifest path, then ":4" only where the mistake sits
    // on a line; a missing target line has no line to name.
    std::string err;
  } cases[] = {
      {"name t\n# fine\ntarget @STORE@/bin/t\nset X a_@STORE@\n", {},
       manifest + ":4: error: @STORE@ follows '_'; it must begin a path\n"},
      {"name t\n", {}, manifest + ": error: no target line\n"},
      {"name t\ntarget /t\n", {"--name", "u"},
       manifest + ": error: the build was configured for the name \"u\" but "
                  "the manifest says \"t\"; run cmake again\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    write_file(manifest, c.text);
    // The tool's own path comes first, then any --name option, then the manifest and the output.
    std::vector<std::string> argv = {VOSTC_MANIFEST_TOOL};
    argv.insert(argv.end(), c.name_option.begin(), c.name_option.end());
    argv.insert(argv.end(), {manifest, out});
    RunResult r = run({VOSTC_MANIFEST_TOOL, argv, {}, "", {}});
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace vostc::testing
