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

// NUL bytes in the rewritten strings are passed on as bytes: printed as
// they are, refused by execve.
TEST(InstalledLaunch, PathPaddedByNulBytes) {
  TempDir tmp;
  const std::string store = tmp / "S";
  const std::string pkg =
      store + std::string(86 - store.size(), '\0') + "/i/vost-ecbbc26e";
  std::string launcher = install_tree(tmp / "R", false);
  rewrite_placeholders(launcher, store, '\0');

  RunResult where = run({launcher, {launcher, "----where"}, {}, "", {}});
  EXPECT_EQ(where.out, pkg + "/bin/vostc.exe\n");
  EXPECT_EQ(where.status, 0);

  RunResult env = run({launcher, {launcher, "----env"}, {"A=1"}, "", {}});
  EXPECT_EQ(env.out, "A=1\nCAML_LD_LIBRARY_PATH=" + pkg + "/stublibs:" + pkg +
                         "/lib/stublibs:\nOCAMLPATH=" + pkg +
                         "/lib:\nMAN_PATH=" + pkg + "/man:\nPATH=" + pkg +
                         "/bin::/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin\n"
                         "SHELL=env -i /bin/bash --norc --noprofile\n");
  EXPECT_EQ(env.status, 0);

  RunResult exec = run({launcher, {launcher}, {}, "", {}});
  EXPECT_EQ(exec.out, "");
  EXPECT_EQ(exec.err.rfind("Fatal error: exception Unix.Unix_error(Unix.ENOENT, "
                           "\"execve\", \"" + store + "\\000",
                           0),
            0u)
      << exec.err;
  EXPECT_EQ(exec.status, 2);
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
