// vostc-relocate as an attacker or a careless installer would run it:
// set-ID and capable launchers, other users, kills at random moments,
// relocations racing each other, too little memory, odd file names and
// standard output that cannot be written.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <thread>
#include <tuple>

#include "region/format.h"
#include "support/placeholder.h"
#include "support/process.h"
#include "support/seed.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

namespace fs = std::filesystem;

// Whether a placeholder slot is left in the manifest region of the file at
// `path`; the launcher's code before the region holds one run of its own.
bool placeholder_left(const std::string& path) {
  const std::string bytes = read_file(path);
  const std::size_t at = bytes.find(
      std::string_view(region::kRegionMagic, sizeof region::kRegionMagic));
  return at == std::string::npos || bytes.find(P, at) != std::string::npos;
}

// A relocation left running, to be killed or raced.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    args.insert(args.begin(), VOSTC_RELOCATE);
    out_ = memfd_create("stdout", 0);
    err_ = memfd_create("stderr", 0);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    char* envp[] = {nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out_, 1);
      dup2(err_, 2);
      execve(VOSTC_RELOCATE, argv.data(), envp);
      _exit(127);
    }
  }
  void kill(int signal) { ::kill(pid_, signal); }
  RunResult wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
    }
    RunResult r;
    r.out = read_back(out_);
    r.err = read_back(err_);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
  }

 private:
  static std::string read_back(int fd) {
    std::string s;
    char buf[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, n);
    close(fd);
    return s;
  }
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
};

struct Ids {
  uid_t uid;
  gid_t gid;
};

Ids user(const char* name) {
  const passwd* pw = getpwnam(name);
  if (pw == nullptr) throw std::runtime_error(std::string("no user ") + name);
  return {pw->pw_uid, pw->pw_gid};
}

// Runs the child as `ids` with no supplementary groups, the way
// `setpriv --reuid --regid --clear-groups` would.
std::function<void()> as(Ids ids) {
  return [ids] {
    if (setgroups(0, nullptr) != 0 || setresgid(ids.gid, ids.gid, ids.gid) != 0 ||
        setresuid(ids.uid, ids.uid, ids.uid) != 0)
      _exit(126);
  };
}

// A copy of vostc-relocate that another user can run, in `tmp` (made 0755),
// or empty where a directory above it is closed to others. The build's own
// may lie where only its owner can enter, as in a checkout under /root or
// in a directory from `mktemp -d`.
std::string relocate_for_others(const TempDir& tmp) {
  const std::string tool = tmp / "tool/vostc-relocate";
  copy_executable(VOSTC_RELOCATE, tool);
  fs::permissions(tmp / "tool", fs::perms(0755));
  fs::permissions(tmp.path(), fs::perms(0755));
  for (fs::path p = fs::path(tool).parent_path(); p != p.root_path();
       p = p.parent_path()) {
    struct stat st;
    if (stat(p.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return "";
  }
  return tool;
}

// Every extended attribute of a file, name to value.
std::map<std::string, std::string> xattrs(const std::string& path) {
  std::map<std::string, std::string> out;
  char names[4096];
  ssize_t n = listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < n; at += std::strlen(names + at) + 1) {
    char value[4096];
    ssize_t size = getxattr(path.c_str(), names + at, value, sizeof value);
    if (size >= 0) out[names + at] = std::string(value, size);
  }
  return out;
}

struct stat stat_of(const std::string& path) {
  struct stat st = {};
  if (stat(path.c_str(), &st) != 0) throw std::runtime_error("stat " + path);
  return st;
}

bool program_exists(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

std::string getcap(const std::string& path) {
  return run({"/usr/sbin/getcap", {"getcap", path}, {}, "", {}}).out;
}

TEST(RelocateHostile, RootKeepsOwnerModeCapabilitiesAndEveryAttribute) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the launcher away";
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  const Ids daemon = user("daemon");
  ASSERT_EQ(chown(launcher.c_str(), daemon.uid, daemon.gid), 0);
  ASSERT_EQ(chmod(launcher.c_str(), 06755), 0);
  ASSERT_EQ(setxattr(launcher.c_str(), "user.vostc.note", "kept", 4, 0), 0)
      << "the test file system takes no user attributes";
  ASSERT_EQ(setxattr(launcher.c_str(), "trusted.vostc", "t\0x", 3, 0), 0);
  const bool with_setcap = program_exists("/usr/sbin/setcap");
  if (with_setcap) {
    RunResult set = run({"/usr/sbin/setcap",
                         {"setcap", "cap_net_bind_service,cap_chown+ep", launcher},
                         {}, "", {}});
    ASSERT_EQ(set.status, 0) << set.err;
  }
  const auto attributes = xattrs(launcher);
  const std::string caps = with_setcap ? getcap(launcher) : "";

  RunResult r = relocate({launcher, "/opt/pkg"});
  EXPECT_EQ(r.out, launcher + ": 6 slots relocated to /opt/pkg\n");
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st = stat_of(launcher);
  EXPECT_EQ(st.st_mode & 07777, 06755u);
  EXPECT_EQ(st.st_uid, daemon.uid);
  EXPECT_EQ(st.st_gid, daemon.gid);
  EXPECT_EQ(xattrs(launcher), attributes);
  EXPECT_EQ(attributes.size(), with_setcap ? 3u : 2u);
  if (with_setcap) {
    EXPECT_NE(caps.find("cap_chown,cap_net_bind_service=ep"), std::string::npos)
        << caps;
    EXPECT_EQ(getcap(launcher), caps);
  } else {
    std::printf("setcap is not installed (libcap2-bin): capabilities not checked\n");
  }
}

// A user who owns the launcher keeps its set-ID bits: the kernel clears them
// whenever such a user writes the file, so they must be set after the last
// write.
TEST(RelocateHostile, AnOwnerWhoIsNotRootKeepsTheSetIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  TempDir tmp;
  const std::string tool = relocate_for_others(tmp);
  if (tool.empty()) GTEST_SKIP() << "another user cannot reach " << tmp.path();
  const Ids nobody = user("nobody");
  const std::string launcher = install_tree(tmp / "R", false);
  ASSERT_EQ(chown((tmp / "R/bin").c_str(), nobody.uid, nobody.gid), 0);
  for (mode_t mode : {04755, 02755, 06755, 04700, 0750}) {
    SCOPED_TRACE(mode);
    copy_executable(VOSTC_BINARY, launcher);
    ASSERT_EQ(chown(launcher.c_str(), nobody.uid, nobody.gid), 0);
    ASSERT_EQ(chmod(launcher.c_str(), mode), 0);
    RunResult r = relocate({launcher, "/opt/pkg"}, as(nobody), tool);
    EXPECT_EQ(r.out, launcher + ": 6 slots relocated to /opt/pkg\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    struct stat st = stat_of(launcher);
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(st.st_uid, nobody.uid);
    EXPECT_EQ(st.st_gid, nobody.gid);
    EXPECT_FALSE(placeholder_left(launcher));
  }
}

// What a user other than root cannot carry over is refused, and the
// launcher stays exactly as it was: bytes, inode, owner and mode.
TEST(RelocateHostile, WhatAnotherUserCannotKeepIsRefusedUntouched) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  TempDir tmp;
  const std::string tool = relocate_for_others(tmp);
  if (tool.empty()) GTEST_SKIP() << "another user cannot reach " << tmp.path();
  const Ids nobody = user("nobody"), daemon = user("daemon");
  const std::string dir = tmp / "R/bin";
  const std::string launcher = install_tree(tmp / "R", false);
  const bool with_setcap = program_exists("/usr/sbin/setcap");
  struct Case {
    const char* what;
    Ids file;
    mode_t mode, dir_mode;
    bool capability;
    std::string err;
  } cases[] = {
      {"root's launcher in a world-writable directory", {0, 0}, 04755, 0777,
       false,
       "cannot replace \"" + launcher +
           "\": it belongs to user 0 and group 0, which only root can give "
           "its replacement (fchown: Operation not permitted)"},
      {"daemon's launcher", daemon, 0755, 0777, false,
       "cannot replace \"" + launcher +
           "\": it belongs to user 1 and group 1, which only root can give "
           "its replacement (fchown: Operation not permitted)"},
      {"its own launcher in root's group", {nobody.uid, 0}, 02755, 0777,
       false,
       "cannot replace \"" + launcher + "\": it belongs to user 65534 and "
           "group 0, which only root can give its replacement (fchown: "
           "Operation not permitted)"},
      {"its own launcher with file capabilities", nobody, 0755, 0777, true,
       "cannot replace \"" + launcher +
           "\": its extended attribute \"security.capability\" cannot be "
           "copied (fsetxattr: Operation not permitted)"},
      {"a directory it cannot write to", nobody, 0755, 0555, false,
       "cannot replace \"" + launcher + "\": cannot lock \"" + dir +
           "\": create \"" + dir + "/.vostc-lock\": Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.capability && !with_setcap) {
      std::printf("setcap is not installed (libcap2-bin): case skipped\n");
      continue;
    }
    copy_executable(VOSTC_BINARY, launcher);
    ASSERT_EQ(chown(launcher.c_str(), c.file.uid, c.file.gid), 0);
    ASSERT_EQ(chmod(launcher.c_str(), c.mode), 0);
    if (c.capability) {
      RunResult set = run({"/usr/sbin/setcap", {"setcap", "cap_chown+ep", launcher},
                           {}, "", {}});
      ASSERT_EQ(set.status, 0) << set.err;
    }
    ASSERT_EQ(chmod(dir.c_str(), c.dir_mode), 0);
    const std::string bytes = read_file(launcher);
    const auto attributes = xattrs(launcher);
    const struct stat before = stat_of(launcher);

    RunResult r = relocate({launcher, "/opt/pkg"}, as(nobody), tool);
    EXPECT_EQ(r.err, "vostc-relocate: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    const struct stat after = stat_of(launcher);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, c.file.uid);
    EXPECT_EQ(after.st_gid, c.file.gid);
    EXPECT_TRUE(read_file(launcher) == bytes);
    EXPECT_EQ(xattrs(launcher), attributes);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"vostc"});
    chmod(dir.c_str(), 0755);
  }
}

// Kills at random moments of a relocation leave the launcher either as it
// was or wholly relocated, with its mode, and no copy of it behind: except
// that SIGKILL, which cannot be held off, may strike between the finished
// copy's link and its rename, and then the next relocation removes it.
TEST(RelocateHostile, KillsLeaveNoTemporaryCopyBehind) {
  TempDir tmp;
  const std::string dir = tmp / "R/bin";
  const std::string launcher = install_tree(tmp / "R", false);
  const std::string original = read_file(launcher);
  // What an uninterrupted run writes, and how long it takes.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(relocate({launcher, "/opt/pkg"}).status, 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  const std::string relocated = read_file(launcher);
  ASSERT_NE(relocated, original);
  const unsigned seed = test_seed();
  SCOPED_TRACE(seed_note(seed));
  std::mt19937 random(seed);
  // From the start to a little past the end of a whole run, however long
  // a run takes on this machine (and in a sanitizer's build).
  std::uniform_int_distribution<long> delay_us(0, took.count() * 5 / 4);
  const int signals[] = {SIGKILL, SIGTERM, SIGHUP};
  int outcomes[2] = {0, 0};
  for (int i = 0; i < rounds(40); ++i) {
    const int signal = signals[i % 3];
    SCOPED_TRACE("run " + std::to_string(i) + ", signal " + std::to_string(signal));
    copy_executable(VOSTC_BINARY, launcher);
    chmod(launcher.c_str(), 04755);
    Child child({launcher, "/opt/pkg"});
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    child.kill(signal);
    RunResult r = child.wait();

    const std::string bytes = read_file(launcher);
    ASSERT_TRUE(bytes == original || bytes == relocated) << bytes.size();
    ++outcomes[bytes == relocated];
    EXPECT_EQ(stat_of(launcher).st_mode & 07777, 04755u);
    std::vector<std::string> names = entries(dir);
    auto self = std::find(names.begin(), names.end(), "vostc");
    ASSERT_NE(self, names.end());
    names.erase(self);
    // The lock file goes when a run lets go of it; one killed leaves it
    // for the next run to take over.
    std::erase(names, ".vostc-lock");
    if (!names.empty()) {
      ASSERT_EQ(signal, SIGKILL) << names[0];
      ASSERT_EQ(names.size(), 1u);
      EXPECT_EQ(names[0].rfind(".vostc-new-", 0), 0u) << names[0];
      EXPECT_TRUE(read_file(dir + "/" + names[0]) == relocated);
      copy_executable(VOSTC_BINARY, launcher);
      EXPECT_EQ(relocate({launcher, "/opt/pkg"}).status, 0);
      EXPECT_EQ(entries(dir), std::vector<std::string>{"vostc"});
    }
    if (r.status == 0) {
      EXPECT_TRUE(bytes == relocated);
    }
  }
  std::printf("kills: %d left the launcher as it was, %d relocated\n",
              outcomes[0], outcomes[1]);
}

// A directory operand is relocated under one lock with one sync, and gives
// each launcher the very bytes a relocation of it alone gives; killed at
// random moments, it leaves every launcher whole, as it was or relocated,
// and at most SIGKILL's copies behind, which the next run removes.
TEST(RelocateHostile, ADirectoryAsOneRelocationAndKilledAnywhere) {
  TempDir tmp;
  constexpr int kLaunchers = 40;
  std::vector<std::string> manifests;
  for (int i = 0; i < kLaunchers; ++i) {
    const std::string m = tmp / ("m/l" + std::to_string(100 + i) + ".manifest");
    write_file(m, "target @STORE@/bin/t" + std::to_string(i) +
                      "\nprefix P : @STORE@/" + std::string(i, 'x') + "\n");
    manifests.push_back(m);
  }
  std::vector<std::string> make = {"--launcher", VOSTC_BASE, "-d", tmp / "made"};
  make.insert(make.end(), manifests.begin(), manifests.end());
  fs::create_directories(tmp / "made");
  ASSERT_EQ(relocate(make, {}, VOSTC_MAKE).status, 0);
  const std::vector<std::string> names = entries(tmp / "made");
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kLaunchers));
  std::vector<std::string> original, relocated;
  std::string report;
  fs::create_directories(tmp / "alone");
  for (const std::string& name : names) {
    original.push_back(read_file(tmp / ("made/" + name)));
    const std::string alone = tmp / ("alone/" + name);
    write_file(alone, original.back(), 0755);
    ASSERT_EQ(relocate({alone, "/opt/pkg"}).status, 0);
    relocated.push_back(read_file(alone));
    report += tmp / ("made/" + name) + ": 2 slots relocated to /opt/pkg\n";
  }
  const auto started = std::chrono::steady_clock::now();
  RunResult r = relocate({tmp / "made", "/opt/pkg"});
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  EXPECT_EQ(r.out, report);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_TRUE(read_file(tmp / ("made/" + names[i])) == relocated[i]);
    EXPECT_EQ(mode_of(tmp / ("made/" + names[i])) & 07777, 0755u);
  }

  const std::string dir = tmp / "killed";
  fs::create_directories(dir);
  const unsigned seed = test_seed();
  SCOPED_TRACE(seed_note(seed));
  std::mt19937 random(seed);
  // From the start to a little past the end of a whole run, however long
  // a run takes on this machine.
  std::uniform_int_distribution<long> delay_us(0, took.count() * 5 / 4);
  const int signals[] = {SIGKILL, SIGTERM, SIGHUP};
  int whole_runs = 0, launchers_relocated = 0;
  for (int round = 0; round < rounds(30); ++round) {
    const int signal = signals[round % 3];
    SCOPED_TRACE("round " + std::to_string(round) + ", signal " +
                 std::to_string(signal));
    for (std::size_t i = 0; i < names.size(); ++i)
      write_file(dir + "/" + names[i], original[i], 0755);
    Child child({dir, "/opt/pkg"});
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    child.kill(signal);
    const RunResult killed = child.wait();
    whole_runs += killed.status == 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      const std::string path = dir + "/" + names[i];
      const bool is_relocated = file_holds(path, relocated[i]);
      ASSERT_TRUE(is_relocated || file_holds(path, original[i]))
          << read_file(path).size();
      if (killed.status == 0) {
        EXPECT_TRUE(is_relocated);
      }
      launchers_relocated += is_relocated;
    }
    // Only SIGKILL leaves anything: copies, and the lock file, which the
    // next run takes over.
    for (const std::string& name : entries(dir))
      if (!std::binary_search(names.begin(), names.end(), name)) {
        EXPECT_EQ(signal, SIGKILL) << name;
        EXPECT_TRUE(name.rfind(".vostc-new-", 0) == 0 || name == ".vostc-lock")
            << name;
      }
    // The next run finishes the job and removes what the killed one left.
    ASSERT_EQ(relocate({dir, "/opt/pkg"}).status, 0);
    EXPECT_EQ(entries(dir), names);
    for (std::size_t i = 0; i < names.size(); ++i)
      EXPECT_TRUE(file_holds(dir + "/" + names[i], relocated[i])) << names[i];
  }
  std::printf("kills: %d runs finished, %d of %d launchers relocated\n",
              whole_runs, launchers_relocated, rounds(30) * kLaunchers);
}

// What a run killed between link and rename left, or what earlier versions
// left under the launcher's own name, goes with the next relocation there.
TEST(RelocateHostile, TheNextRelocationRemovesWhatKilledRunsLeft) {
  TempDir tmp;
  const std::string dir = tmp / "R/bin";
  const std::string launcher = install_tree(tmp / "R", false);
  const std::string copy = read_file(launcher);
  write_file(dir + "/.vostc-relocate-Ab12Cd", copy, 04755);
  write_file(dir + "/.vostc.relocate-x1Y2z3", copy.substr(0, 4096), 04755);
  write_file(dir + "/.vostc-relocate-notes", "someone else's", 0644);
  RunResult r = relocate({launcher, "/opt/pkg"});
  EXPECT_EQ(r.out, launcher + ": 6 slots relocated to /opt/pkg\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(entries(dir),
            (std::vector<std::string>{".vostc-relocate-notes", "vostc"}));
}

// Clean-up takes only what the running user's own runs leave: a file of
// such a name that belongs to another user stays, in a sticky directory
// or not, whichever tool runs there, on a launcher or on its directory.
TEST(RelocateHostile, LeftoversOfOtherUsersStay) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  const Ids nobody = user("nobody");
  for (mode_t dir_mode : {01777, 0755}) {
    for (const char* tool : {VOSTC_RELOCATE, VOSTC_MAKE, "directory"}) {
      SCOPED_TRACE(std::to_string(dir_mode) + " " + tool);
      TempDir tmp;
      const std::string dir = tmp / "R/bin";
      const std::string launcher = install_tree(tmp / "R", false);
      ASSERT_EQ(chmod(dir.c_str(), dir_mode), 0);
      for (const char* name : {"/.vostc-new-Ab12Cd", "/.vostc-relocate-x1Y2z3"}) {
        write_file(dir + name, "someone else's", 0600);
        ASSERT_EQ(chown((dir + name).c_str(), nobody.uid, nobody.gid), 0);
      }
      write_file(dir + "/.vostc-make-Zz9Yy8", "a killed run's", 0600);
      const RunResult r =
          tool == std::string(VOSTC_MAKE)
              ? run({tool,
                     {"vostc-make", "--launcher", VOSTC_BASE, "-o", launcher,
                      "--target", "/t"},
                     {}, "", {}})
              : relocate({tool == std::string("directory") ? dir : launcher,
                          "/opt/pkg"});
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(entries(dir), (std::vector<std::string>{".vostc-new-Ab12Cd",
                                                        ".vostc-relocate-x1Y2z3",
                                                        "vostc"}));
      EXPECT_EQ(read_file(dir + "/.vostc-new-Ab12Cd"), "someone else's");
    }
  }
}

// Anyone who can read a directory can flock it; that holds up no run. A run
// that holds the real lock makes the next one say on standard error what it
// waits for, and give up after --wait seconds, the launcher untouched.
TEST(RelocateHostile, TheDirectoryLockWaitsAloudAndGivesUp) {
  TempDir tmp;
  const std::string dir = tmp / "R/bin";
  const std::string launcher = install_tree(tmp / "R", false);
  const auto limited = [] { alarm(20); };
  const std::vector<std::string> make_args = {
      "vostc-make", "--launcher", VOSTC_BASE, "-o", launcher, "--target", "@STORE@/t"};
  {
    const int reader = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_EQ(flock(reader, LOCK_EX), 0);
    RunResult r = relocate({launcher, "/opt/pkg"}, limited);
    EXPECT_EQ(r.out, launcher + ": 6 slots relocated to /opt/pkg\n");
    EXPECT_EQ(r.status, 0) << r.err;
    r = run({VOSTC_MAKE, make_args, {}, "", limited});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    close(reader);
  }

  const std::string lock = dir + "/.vostc-lock";
  // Close-on-exec, or each run would hold the lock itself.
  const int held = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  const std::string before = read_file(launcher);
  const std::string waiting = "\"" + lock + "\" is locked by another run; waiting up to ";
  const std::string gave_up = "gave up after 1 s waiting for \"" + lock +
                              "\", locked by another run; try again, or give "
                              "--wait SECONDS\n";
  const auto start = std::chrono::steady_clock::now();
  RunResult r = relocate({"--wait", "1", launcher, "/opt/b"}, limited);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_EQ(r.err, "vostc-relocate: " + waiting + "1 s (--wait SECONDS)\n" +
                       "vostc-relocate: cannot replace \"" + launcher + "\": " +
                       gave_up);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> args = make_args;
  args.push_back("--wait=1");
  r = run({VOSTC_MAKE, args, {}, "", limited});
  EXPECT_EQ(r.err, "vostc-make: " + waiting + "1 s (--wait SECONDS)\n" +
                       "vostc-make: " + launcher + ": cannot write: " + gave_up);
  EXPECT_EQ(r.status, 1);
  // A directory operand takes the same lock, once for all its launchers.
  r = relocate({"--wait=1", dir, "/opt/b"}, limited);
  EXPECT_EQ(r.err, "vostc-relocate: " + waiting + "1 s (--wait SECONDS)\n" +
                       "vostc-relocate: cannot replace the launchers in \"" +
                       dir + "\": " + gave_up);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(read_file(launcher) == before);
  close(held);

  // Released while a run waits: that run goes on, for a launcher or for
  // its directory.
  for (const auto& [operand, store, report] :
       {std::tuple{launcher, "/opt/c", ": 1 slot relocated to /opt/c\n"},
        std::tuple{dir, "/opt/e", ": 1 slot relocated from /opt/c to /opt/e\n"}}) {
    SCOPED_TRACE(operand);
    const int holder = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    Child waiter({operand, store});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    close(holder);
    r = waiter.wait();
    EXPECT_EQ(r.err, "vostc-relocate: " + waiting + "60 s (--wait SECONDS)\n");
    EXPECT_EQ(r.out, launcher + report);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"vostc"});
  }

  for (const char* tool : {VOSTC_RELOCATE, VOSTC_MAKE}) {
    for (std::string bad : {"x", "-1", "1.5", "", "99999999999999999999"}) {
      SCOPED_TRACE(std::string(tool) + " --wait " + bad);
      const std::string name = std::filesystem::path(tool).filename();
      r = run({tool, {name, "--wait", bad, launcher, "/opt/d"}, {}, "", {}});
      EXPECT_EQ(r.err, name + ": --wait: \"" + bad + "\" is not a whole number "
                       "of seconds (see " + name + " --help)\n");
      EXPECT_EQ(r.status, 2);
    }
  }
}

// A file in a directory operand that the user cannot read may be a
// launcher (set-ID launchers are often 0711): it is an error naming the
// file, never passed over, whether relocating or checking.
TEST(RelocateHostile, UnreadableFilesInADirectoryAreErrors) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  TempDir tmp;
  const std::string tool = relocate_for_others(tmp);
  if (tool.empty()) GTEST_SKIP() << "another user cannot reach " << tmp.path();
  const Ids nobody = user("nobody");
  const std::string dir = tmp / "R/bin";
  install_tree(tmp / "R", false);
  fs::rename(dir + "/vostc", dir + "/a");
  copy_executable(VOSTC_BINARY, dir + "/b");
  copy_executable(VOSTC_BINARY, dir + "/c");
  for (const char* name : {"", "/a", "/b"})
    ASSERT_EQ(chown((dir + name).c_str(), nobody.uid, nobody.gid), 0);
  ASSERT_EQ(chmod((dir + "/b").c_str(), 0), 0);
  ASSERT_EQ(chmod((dir + "/c").c_str(), 04711), 0);
  const std::string refused = "vostc-relocate: cannot read \"" + dir +
                              "/b\": Permission denied\n"
                              "vostc-relocate: cannot read \"" + dir +
                              "/c\": Permission denied\n";

  RunResult r = relocate({"--check", dir}, as(nobody), tool);
  EXPECT_EQ(r.err, refused);
  EXPECT_EQ(r.out.find("no problem found"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 1);
  r = relocate({dir, "/opt/pkg"}, as(nobody), tool);
  EXPECT_EQ(r.out, dir + "/a: 6 slots relocated to /opt/pkg\n");
  EXPECT_EQ(r.err, refused);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(placeholder_left(dir + "/c"));
}

// Two relocations of one launcher at once: the second waits for the first
// and relocates what it then finds, so no success is silently undone; its
// report names the store the first one wrote.
TEST(RelocateHostile, RacingRelocationsRunOneAfterTheOther) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  for (int i = 0; i < rounds(20); ++i) {
    SCOPED_TRACE("pair " + std::to_string(i));
    copy_executable(VOSTC_BINARY, launcher);
    Child a({launcher, "/opt/a"}), b({launcher, "/opt/b"});
    RunResult ra = a.wait(), rb = b.wait();
    ASSERT_EQ(ra.status, 0) << ra.err;
    ASSERT_EQ(rb.status, 0) << rb.err;
    const bool a_first = ra.out == launcher + ": 6 slots relocated to /opt/a\n";
    const RunResult& second = a_first ? rb : ra;
    const std::string first_store = a_first ? "/opt/a" : "/opt/b";
    const std::string second_store = a_first ? "/opt/b" : "/opt/a";
    EXPECT_EQ((a_first ? ra : rb).out,
              launcher + ": 6 slots relocated to " + first_store + "\n");
    EXPECT_EQ(second.out, launcher + ": 6 slots relocated from " +
                              first_store + " to " + second_store + "\n");
    RunResult shown = relocate({"--show", launcher});
    EXPECT_TRUE(shown.out.ends_with("\n# store: " + second_store + "\n"))
        << shown.out;
  }
}

TEST(RelocateHostile, FileNamesUpToTheSystemLimit) {
  TempDir tmp;
  for (std::size_t length : {239, 255}) {
    SCOPED_TRACE(length);
    const std::string launcher = tmp / ("bin" + std::to_string(length)) + "/" +
                                 std::string(length, 'v');
    copy_executable(VOSTC_BINARY, launcher);
    RunResult r = relocate({launcher, "/opt/pkg"});
    EXPECT_EQ(r.out, launcher + ": 6 slots relocated to /opt/pkg\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(placeholder_left(launcher));
  }
}

// Too little memory is an error the tool reports, never an abort: at each
// limit each tool is refused by the dynamic loader, reports "out of memory"
// with the launcher untouched, or does its work. Just above the address
// space the loader needs (about 6 MB for the system's shared libraries),
// the C++ runtime starts without its reserve for exceptions and memory
// runs out before or soon after main(); the limits sweep that band finely,
// and beyond it up to where a relocation succeeds.
TEST(RelocateHostile, TooLittleMemoryIsAClearError) {
#if VOSTC_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime needs more address space";
#endif
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  // Two megabytes after the executable's own bytes make the file costly to
  // hold whatever the launcher's own size.
  const std::string original = read_file(launcher) + std::string(2 << 20, '\0');
  const std::string manifest = tmp / "m.manifest";
  write_file(manifest, "target @STORE@/bin/prog\n", 0644);
  std::vector<rlim_t> limits;
  for (rlim_t limit = 4'000'000; limit <= 8'000'000; limit += 40'000)
    limits.push_back(limit);
  limits.insert(limits.end(), {9'000'000, 10'000'000, 12'000'000, 16'000'000,
                               24'000'000});
  struct Tool {
    std::string name, path;
    std::vector<std::string> args;
    std::string out;  // what it prints when it succeeds; empty: not checked
  } tools[] = {
      {"vostc-relocate", VOSTC_RELOCATE, {launcher, "/opt/pkg"},
       launcher + ": 6 slots relocated to /opt/pkg\n"},
      {"vostc-make", VOSTC_MAKE, {"-o", tmp / "made", manifest}, ""},
  };
  for (const Tool& tool : tools) {
    int out_of_memory = 0;
    for (rlim_t limit : limits) {
      SCOPED_TRACE(tool.name + " under " + std::to_string(limit));
      write_file(launcher, original, 0755);
      RunResult r = relocate(tool.args, [limit] {
        rlimit l = {limit, limit};
        setrlimit(RLIMIT_AS, &l);
      }, tool.path);
      if (r.status == 127) {
        // The dynamic loader's refusals, before the tool runs.
        const auto says = [&r](const char* text) {
          return r.err.find(text) != std::string::npos;
        };
        EXPECT_TRUE(says("error while loading shared libraries") ||
                    says("cannot allocate TLS data structures"))
            << r.err;
      } else if (r.status == 0) {
        if (!tool.out.empty()) {
          EXPECT_EQ(r.out, tool.out);
          EXPECT_FALSE(placeholder_left(launcher));
        }
      } else {
        ++out_of_memory;
        EXPECT_EQ(r.err, tool.name + ": out of memory\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(read_file(launcher) == original);
      }
    }
    EXPECT_GT(out_of_memory, 0) << tool.name << ": no limit showed the error";
  }
}

// A report that cannot be written is a failure: an installer's script must
// not read silence as success.
TEST(RelocateHostile, AReportThatCannotBeWrittenFails) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  const auto full = [] {
    int fd = open("/dev/full", O_WRONLY);
    dup2(fd, 1);
  };
  const auto closed = [] { close(1); };
  struct Case {
    std::vector<std::string> args;
    std::function<void()> in_child;
    std::string err;
  } cases[] = {
      {{"--help"}, full, "No space left on device"},
      {{"--dry-run", launcher, "/opt/pkg"}, full, "No space left on device"},
      {{"--help"}, closed, "Bad file descriptor"},
      {{launcher, "/opt/pkg"}, closed, "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.err);
    RunResult r = relocate(c.args, c.in_child);
    EXPECT_EQ(r.err, "vostc-relocate: cannot write to standard output: " +
                         c.err + "\n");
    EXPECT_EQ(r.status, 1);
  }
}

}  // namespace
}  // namespace vostc::testing
