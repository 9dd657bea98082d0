// The launcher after an installer has rewritten its placeholder runs in the
// executable, and with a large inherited environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

const std::string kRun(86, '_');

// Overwrites every placeholder run in the launcher at `path` with `store`,
// padded to the run's length with `pad`, as an installer does in place.
void rewrite_placeholders(const std::string& path, const std::string& store,
                          char pad) {
  std::string bytes = read_file(path);
  std::string replacement = store + std::string(86 - store.size(), pad);
  int runs = 0;
  for (std::size_t at = bytes.find(kRun); at != std::string::npos;
       at = bytes.find(kRun, at + 86), ++runs)
    bytes.replace(at, 86, replacement);
  ASSERT_GE(runs, 6);  // the target and five in the settings
  write_file(path, bytes, 0755);
}

// However the launcher is reached, the root is found beside the file itself.
TEST(InstalledLaunch, ReachedThroughLinksFindsTheRootBesideTheFile) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  ASSERT_EQ(symlink((tmp / "R").c_str(), (tmp / "dirlink").c_str()), 0);
  ASSERT_EQ(symlink(launcher.c_str(), (tmp / "filelink").c_str()), 0);
  ASSERT_EQ(symlink("../R/bin/vostc", (tmp / "R/relative").c_str()), 0);
  for (std::string path : {tmp / "dirlink/bin/vostc", tmp / "filelink",
                           tmp / "R/relative", tmp / "R/bin/../bin/vostc"}) {
    SCOPED_TRACE(path);
    RunResult r = run({path, {path, "----where"}, {}, "", {}});
    EXPECT_EQ(r.out, tmp / "R/3/i/vost-ecbbc26e/bin/vostc.exe\n");
    EXPECT_EQ(r.status, 0);
  }
}

TEST(InstalledLaunch, PathPaddedBySlashesIsLaunched) {
  TempDir tmp;
  const std::string store = tmp / "S";
  const std::string padded = store + std::string(86 - store.size(), '/');
  std::string launcher = install_tree(tmp / "R", false);
  copy_executable(VOSTC_PROBE, store + "/i/vost-ecbbc26e/bin/vostc.exe");
  rewrite_placeholders(launcher, store, '/');
  RunResult r = run({launcher, {launcher, "a"}, {"PATH=/usr/bin"}, "", {}});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const std::string pkg = padded + "/i/vost-ecbbc26e";
  EXPECT_EQ(lines(r.out),
            (std::vector<std::string>{
                "argv:0:" + pkg + "/bin/vostc.exe", "argv:1:a",
                "env:PATH=" + pkg +
                    "/bin:/usr/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
                "env:CAML_LD_LIBRARY_PATH=" + pkg + "/stublibs:" + pkg +
                    "/lib/stublibs:",
                "env:OCAMLPATH=" + pkg + "/lib:", "env:MAN_PATH=" + pkg + "/man:",
                "env:SHELL=env -i /bin/bash --norc --noprofile"}));
}

// A store padded with NUL bytes would end every path at the store where
// the launcher hands it to the system: the launcher stops before it runs
// anything, in every mode, and the tools refuse it in the same words.
TEST(InstalledLaunch, PathPaddedByNulBytesIsRefusedAlike) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R", false);
  rewrite_placeholders(launcher, tmp / "S", '\0');
  const std::string what = "damaged manifest region: operation 1 has a field "
                           "holding a NUL byte";
  for (const char* mode : {"----where", "----env", "x"}) {
    SCOPED_TRACE(mode);
    RunResult r = run({launcher, {launcher, mode}, {}, "", {}});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Fatal error: exception Sys_error(\"damaged launch "
                     "manifest: operation 1 has a field holding a NUL byte\")\n");
    EXPECT_EQ(r.status, 2);
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"vostc-relocate", "--show", launcher},
        {"vostc-relocate", "--check", launcher},
        {"vostc-relocate", "--from", tmp / "S", launcher, tmp / "T"}}) {
    RunResult r = run({VOSTC_RELOCATE, args, {}, "", {}});
    EXPECT_EQ(r.err, "vostc-relocate: " + launcher + ": " + what + "\n");
    EXPECT_EQ(r.status, 1);
  }
}

TEST(InstalledLaunch, LargeEnvironmentPassesEveryBindingOnceInOrder) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  const std::string root = tmp / "R/3";
  const std::string pkg = root + "/i/vost-ecbbc26e";
  // Every thousandth value holds a placeholder run; V7 comes twice.
  std::vector<std::string> env, expected;
  for (int i = 0; i < 20000; ++i) {
    std::string name = "V";
    name += std::to_string(i);
    std::string value = i % 1000 == 0 ? kRun : "x";
    env.push_back(name + "=" + value);
    if (i == 7) value = "again";
    if (i % 1000 == 0) value = root;
    expected.push_back("env:" + name + "=" + value);
  }
  env.push_back("V7=again");
  env.push_back("PATH=/usr/bin");
  expected.push_back("env:PATH=" + pkg +
                     "/bin:/usr/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin");
  expected.push_back("env:CAML_LD_LIBRARY_PATH=" + pkg + "/stublibs:" + pkg +
                     "/lib/stublibs:");
  expected.push_back("env:OCAMLPATH=" + pkg + "/lib:");
  expected.push_back("env:MAN_PATH=" + pkg + "/man:");
  expected.push_back("env:SHELL=env -i /bin/bash --norc --noprofile");
  RunResult r = run({launcher, {launcher}, env, "", {}});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> out = lines(r.out);
  ASSERT_EQ(out.size(), expected.size() + 1);
  EXPECT_EQ(out[0], "argv:0:" + pkg + "/bin/vostc.exe");
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin() + 1));
}

}  // namespace
}  // namespace vostc::testing
