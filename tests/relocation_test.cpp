// A launcher whose placeholder was never rewritten finds its store beside
// its own link-resolved directory, wherever and however it is reached.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

// The target path below the launcher's root; ----where prints the resolved root followed by this
// tail.
const char kTargetTail[] = "/3/i/vost-ecbbc26e/bin/vostc.exe";

// argument 0 is passed apart from the executed path, so a test can start a link or a PATH lookup
// under any name.
RunResult where(const std::string& program, const std::string& arg0,
                std::vector<std::string> env = {}, const std::string& cwd = "") {
  return run({program, {arg0, "----where"}, std::move(env), cwd, {}});
}

// Each case reaches R/bin/vostc another way: an absolute link, a relative link, a link to a link,
// a path through a linked directory, a relative path through elsewhere/vostc -> ../chain, and a
// bare name found on PATH after a directory that does not exist.
TEST(Relocation, LinksToTheLauncherResolveToItsRealTree) {
  TempDir tmp;
  const std::string root = tmp / "R";
  install_tree(root, false);
  ASSERT_EQ(symlink((root + "/bin/vostc").c_str(), (tmp / "abs").c_str()), 0);
  ASSERT_EQ(symlink("R/bin/vostc", (tmp / "rel").c_str()), 0);
  ASSERT_EQ(symlink("abs", (tmp / "chain").c_str()), 0);
  ASSERT_EQ(symlink("R", (tmp / "linkdir").c_str()), 0);
  mkdir((tmp / "elsewhere").c_str(), 0755);
  // ../chain only resolves when read from elsewhere, the link's own directory, so this case fails
  // if a link target is taken relative to the working directory.
  ASSERT_EQ(symlink("../chain", (tmp / "elsewhere/vostc").c_str()), 0);
  struct Case {
    std::string program, arg0, path, cwd;
  } cases[] = {
      {tmp / "abs", "abs", "", ""},
      {tmp / "rel", "rel", "", ""},
      {tmp / "chain", "chain", "", ""},
      {tmp / "linkdir/bin/vostc", "linkdir/bin/vostc", "", ""},
      {"elsewhere/vostc", "elsewhere/vostc", "", tmp.path()},
      {tmp / "elsewhere/vostc", "vostc", "PATH=/none:" + tmp / "elsewhere", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    RunResult r = where(c.program, c.arg0,
                        c.path.empty() ? std::vector<std::string>{}
                                       : std::vector<std::string>{c.path},
                        c.cwd);
    // Every case must name tmp/R, never a link's directory: linkdir/bin/vostc would otherwise give
    // tmp/linkdir/3/... instead of tmp/R/3/... .
    EXPECT_EQ(r.out, root + kTargetTail + "\n");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(Relocation, OddDirectoryNamesPassThroughByteForByte) {
  TempDir tmp;
  struct Case {
    std::string dir, root;
  } cases[] = {
      {"$HOME", "$HOME"},
      {"q\"uote", "q\"uote"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"sp ace", "sp ace"},
      // Separators are normalised, a backslash included.
      {"a\\b", "a/b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    std::string launcher = install_tree(tmp / c.dir + "/R", true);
    // HOME is set, so a launcher that expanded the inserted "$HOME" would print /home/u in place
    // of the literal directory name.
    RunResult r = where(launcher, "vostc", {"HOME=/home/u"});
    EXPECT_EQ(r.out, tmp / c.root + "/R" + kTargetTail + "\n");
    // The inserted root is not expanded again: "$HOME" stays literal.
    RunResult env = run({launcher, {"vostc", "----env"}, {"HOME=/home/u"}, "", {}});
    // No OCAMLPATH is passed in, so the row that appends the inherited value leaves the line
    // ending in a bare colon.
    EXPECT_NE(env.out.find("OCAMLPATH=" + tmp / c.root + "/R/3/i/vost-ecbbc26e/lib:\n"),
              std::string::npos)
        << env.out;
  }
  // Where the directory name needs no normalising, exec mode runs the
  // program that where mode names.
  std::string launcher = tmp / "$HOME/R/bin/vostc";
  RunResult r = run({launcher, {"vostc", "a"}, {}, "", {}});
  // The first line is in the probe's "argv:I:ARG" form, so argument 0 of the program that ran must
  // equal the path that ----where names.
  EXPECT_EQ(lines(r.out).at(0), "argv:0:" + tmp / "$HOME/R" + kTargetTail);
}

TEST(Relocation, ALauncherInTheRootDirectoryUsesSlash3) {
  // The launcher's directory is /, so its root is empty, the store is /3, and the output is the
  // tail alone.
  const std::string launcher = "/vostc-test-" + std::to_string(getpid());
  if (access("/", W_OK) != 0) GTEST_SKIP() << "the root directory is not writable";
  copy_executable(VOSTC_BINARY, launcher);
  RunResult r = where(launcher, launcher);
  // The copy is removed right after it has run, before any check.
  unlink(launcher.c_str());
  EXPECT_EQ(r.out, std::string(kTargetTail) + "\n");
  EXPECT_EQ(r.status, 0);
}

TEST(Relocation, InheritedRunsOfThePlaceholderLengthAreRewrittenToo) {
  TempDir tmp;
  const std::string root = tmp / "R", store = root + "/3";
  std::string launcher = install_tree(root, false);
  auto u = [](std::size_t n) { return std::string(n, '_'); };
  // Only exact runs of 86 underscores, the placeholder's length, become the store. 85 underscores
  // stay as they are, 100 become the store plus 14 underscores, and 172 become the store twice.
  RunResult r = run({launcher, {"vostc", "----env"},
                     {"R85=" + u(85), "R86=" + u(86), "R100=" + u(100),
                      "R172=" + u(172), "PATH=" + u(86) + "/i/other/bin:/usr/bin",
                      u(86) + "=name"},
                     "", {}});
  std::vector<std::string> got = lines(r.out);
  // Asserted first, so the indexing below cannot run past the output.
  ASSERT_GE(got.size(), 6u);
  EXPECT_EQ(got[0], "R85=" + u(85));
  EXPECT_EQ(got[1], "R86=" + store);
  EXPECT_EQ(got[2], "R100=" + store + u(14));
  EXPECT_EQ(got[3], "R172=" + store + store);
  // The manifest puts the package's bin in front and appends the system directories after the
  // inherited PATH, whose own placeholder run is also rewritten.
  EXPECT_EQ(got[4], "PATH=" + store + "/i/vost-ecbbc26e/bin:" + store +
                        "/i/other/bin:/usr/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
  // A variable's name is rewritten as well as its value.
  EXPECT_EQ(got[5], store + "=name");
}

}  // namespace
}  // namespace vostc::testing
