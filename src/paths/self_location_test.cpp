#include "paths/self_location.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/bytes_print.h"
#include "support/failure_catch.h"
#include "support/temp_tree.h"

namespace vostc {
namespace {

using testing::TempDir;

const HostKind posix = HostKind::Posix;

void link(const std::string& target, const std::string& at) {
  ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

// A small install tree with links of every kind pointing into it.
class Resolve : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::write_file(t / "opt/pkg/bin/vostc", "x");
    mkdir((t / "opt/pkg/libexec").c_str(), 0755);
    testing::write_file(t / "opt/pkg/libexec/vostc", "x");
    mkdir((t / "usr").c_str(), 0755);
    link(t / "opt/pkg/bin/vostc", t / "usr/abs");            // absolute
    link("../libexec/vostc", t / "opt/pkg/bin/rel");          // relative
    link(t / "opt/pkg", t / "linked");                        // a directory
    link("abs", t / "usr/chain1");                            // a chain
    link("chain1", t / "usr/chain2");
    link("loop2", t / "usr/loop1");                           // a loop
    link("loop1", t / "usr/loop2");
  }
  TempDir tmp;
  const TempDir& t = tmp;
};

TEST_F(Resolve, FollowsLinksInEveryComponent) {
  const std::string bin = t / "opt/pkg/bin/vostc";
  struct Case {
    std::string input, cwd, expected;
  } cases[] = {
      {t / "opt/pkg/bin/vostc", "/", bin},
      {t / "usr/abs", "/", bin},
      {t / "opt/pkg/bin/rel", "/", t / "opt/pkg/libexec/vostc"},
      {t / "linked/bin/vostc", "/", bin},
      {t / "usr/chain2", "/", bin},
      {"bin/../bin/vostc", t / "opt/pkg", bin},
      {"../../usr/abs", t / "opt/pkg", bin},
      // Absolute inputs are taken as written: "." stays, doubled and
      // trailing separators go.
      {t / "opt/./pkg//bin/vostc/", "/", t / "opt/./pkg/bin/vostc"},
      {t / "no/such/file", "/", t / "no/such/file"},
      {"/", "/x", "/"},
      {"//", "/x", "//"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(resolve_path(c.input, c.cwd, posix), c.expected);
  }
}

TEST_F(Resolve, ALinkLoopEndsWithELOOP) {
  try {
    resolve_path(t / "usr/loop1", "/", posix);
    FAIL() << "no failure";
  } catch (const testing::CaughtFailure& f) {
    EXPECT_EQ(f.text.rfind("Unix.Unix_error(Unix.ELOOP, \"readlink\", ", 0), 0u)
        << f.text;
  }
}

TEST(ReadLink, ReadsTheWholeTarget) {
  TempDir tmp;
  for (std::size_t length : {1023u, 1024u, 2000u, 4095u}) {
    SCOPED_TRACE(length);
    std::string target(length, 'a');
    target[0] = '/';
    std::string at = tmp / std::to_string(length);
    link(target, at);
    EXPECT_EQ(read_link(at), target);
  }
}

TEST(ReadLink, AFailureNamesTheCallAndPath) {
  try {
    read_link("/nonexistent-link");
    FAIL() << "no failure";
  } catch (const testing::CaughtFailure& f) {
    EXPECT_EQ(f.text,
              "Unix.Unix_error(Unix.ENOENT, \"readlink\", \"/nonexistent-link\")");
  }
}

TEST(IsSymlink, AnyLstatFailureCountsAsNoLink) {
  TempDir tmp;
  link("nowhere", tmp / "dangling");
  EXPECT_TRUE(is_symlink(tmp / "dangling"));
  EXPECT_FALSE(is_symlink(tmp.path()));
  EXPECT_FALSE(is_symlink(tmp / "missing/x"));
  EXPECT_FALSE(is_symlink(std::string(5000, 'a')));
}

TEST(SearchPath, TriesEachEntryInOrderForARegularFile) {
  TempDir tmp;
  testing::write_file(tmp / "a/vostc", "x");
  testing::write_file(tmp / "b/vostc", "x");
  testing::write_file(tmp / "vostc", "x");
  mkdir((tmp / "dir").c_str(), 0755);
  mkdir((tmp / "dir/vostc").c_str(), 0755);
  const Bytes old_cwd = read_start_cwd();
  ASSERT_EQ(chdir(tmp.path().c_str()), 0);
  struct Case {
    std::string arg0;
    std::string path_text;
    bool path_set;
    std::string expected;
  } cases[] = {
      {"vostc", "/missing:" + tmp / "a" + ":" + tmp / "b", true, tmp / "a/vostc"},
      {"vostc", tmp / "dir" + "::" + tmp / "b", true, "./vostc"},  // a directory is passed over
      {"vostc", "", true, "./vostc"},                              // set but empty
      {"vostc", "", false, "vostc"},                               // unset
      {"vostc", "/missing", true, "vostc"},                        // nothing found
      {"./vostc", tmp / "a", true, "./vostc"},                     // a slash: as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg0 + " along " + (c.path_set ? c.path_text : "(unset)"));
    EXPECT_EQ(search_path_for(c.arg0, c.path_set ? c.path_text.c_str() : nullptr),
              c.expected);
  }
  ASSERT_EQ(chdir(old_cwd.data()), 0);  // NUL-terminated
}

// `levels` directories named `name`, one in the other, below `parent`,
// made with the *at calls so that the whole path may be longer than any
// the system takes at once; the deepest is open in `fd`.
struct DeepDir {
  DeepDir(const std::string& parent, const std::string& name, int levels)
      : name(name), path(parent) {
    top = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fd = dup(top);
    for (int i = 0; i < levels && fd >= 0; ++i) {
      mkdirat(fd, name.c_str(), 0755);
      const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(fd);
      fd = next;
      path += "/" + name;
    }
  }
  ~DeepDir() {
    close(fd);
    remove_at(top, name);
    close(top);
  }
  static void remove_at(int dir, const std::string& name) {
    const int sub = openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (sub >= 0) {
      remove_at(sub, name);  // only ever one entry, of the same name
      close(sub);
    }
    unlinkat(dir, name.c_str(), AT_REMOVEDIR);
  }
  std::string name, path;
  int top = -1, fd = -1;
};

// The working directory is read whatever its length: 4,096 bytes and more
// are no failure.
TEST(ReadStartCwd, ReadsADirectoryOfAnyLength) {
  TempDir tmp;
  const int old_cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(old_cwd, 0);
  for (int levels : {1, 19, 20, 21, 40}) {
    DeepDir deep(tmp.path(), std::string(200, 'd'), levels);
    SCOPED_TRACE(deep.path.size());
    ASSERT_GE(deep.fd, 0);
    ASSERT_EQ(fchdir(deep.fd), 0);
    std::string cwd;
    try {
      cwd = str(read_start_cwd());
    } catch (const testing::CaughtFailure& f) {
      cwd = f.text;
    }
    ASSERT_EQ(fchdir(old_cwd), 0);
    EXPECT_EQ(cwd, deep.path);
  }
  close(old_cwd);
}

#ifdef __linux__
// Linux's own call stops at 4,095 bytes; past them the directory is found
// by walking up, a mount point on the way included (its entry in the
// directory above is not the mounted root's inode).
TEST(PlatformLongCwd, WalksUpToTheRoot) {
  TempDir tmp;
  const int old_cwd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(old_cwd, 0);
  auto walked = [] {
    Bytes path;
    int error = 0;
    return platform_long_cwd(path, error) ? str(path)
                                          : "error " + std::to_string(error);
  };
  for (int levels : {0, 1, 30}) {
    DeepDir deep(tmp.path(), std::string(180, 'w'), levels);
    SCOPED_TRACE(deep.path.size());
    ASSERT_EQ(fchdir(deep.fd), 0);
    const std::string got = walked();
    ASSERT_EQ(fchdir(old_cwd), 0);
    EXPECT_EQ(got, deep.path);
  }
  ASSERT_EQ(fchdir(old_cwd), 0);
  // Across a mount point, in a mount namespace of its own.
  mkdir((tmp / "mnt").c_str(), 0755);
  const pid_t pid = fork();
  if (pid == 0) {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", (tmp / "mnt").c_str(), "tmpfs", 0, nullptr) != 0)
      _exit(77);
    DeepDir deep(tmp / "mnt", std::string(180, 'm'), 30);
    if (fchdir(deep.fd) != 0) _exit(2);
    _exit(walked() == deep.path ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot make a mount namespace";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  close(old_cwd);
}
#endif

TEST(PlatformExePath, NamesThisTestProgram) {
  Bytes recorded;
  int error = 0;
  ASSERT_TRUE(platform_exe_path(recorded, error));
  EXPECT_EQ(resolve_path(recorded, "/", posix), recorded);
  const std::string path = str(recorded);
  EXPECT_NE(path.find("vostc_tests"), std::string::npos) << path;
}

}  // namespace
}  // namespace vostc
