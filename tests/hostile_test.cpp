// The built launcher under whatever its caller hands it: environments of
// every size and byte, closed and broken descriptors, too little memory, a
// link loop where it looks for itself, and set-user-ID privileges. In each
// case it ends in one of its three outcomes and never crashes or hangs.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <dirent.h>
#include <unistd.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/placeholder.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

namespace fs = std::filesystem;

#ifdef VOSTC_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// A private mount namespace with an empty tmpfs over /proc: the launcher
// then has no record of its own path and must go by argument 0.
void hide_proc() {
  if (unshare(CLONE_NEWNS) != 0 ||
      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
    _exit(125);
}

bool can_hide_proc() {
  pid_t pid = fork();
  if (pid == 0) {
    hide_proc();
    _exit(access("/proc/self/exe", F_OK) == 0 ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "NAME=VALUE" lines as env mode prints them and the probe's "env:" lines,
// for entries without a newline of their own.
std::multiset<std::string> env_lines(const std::string& out,
                                     const std::string& prefix = "") {
  std::multiset<std::string> found;
  for (const std::string& line : lines(out))
    if (line.starts_with(prefix)) found.insert(line.substr(prefix.size()));
  return found;
}

// "V<i>=<value>", built by appending (GCC 12 warns wrongly about "V" + s).
std::string numbered(int i, const std::string& value) {
  std::string entry = "V";
  entry += std::to_string(i);
  entry += '=';
  entry += value;
  return entry;
}

// The five entries the settings produce from an empty environment, for a
// launcher whose install root is `root`. A privileged run drops the empty
// elements that an unbound $NAME leaves.
std::multiset<std::string> settings_from_empty(const std::string& root,
                                               bool secure = false) {
  const std::string pkg = root + "/i/vost-ecbbc26e";
  if (secure)
    return {"CAML_LD_LIBRARY_PATH=" + pkg + "/stublibs:" + pkg + "/lib/stublibs",
            "OCAMLPATH=" + pkg + "/lib",
            "MAN_PATH=" + pkg + "/man",
            "PATH=" + pkg + "/bin:/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
            "SHELL=env -i /bin/bash --norc --noprofile"};
  return {"CAML_LD_LIBRARY_PATH=" + pkg + "/stublibs:" + pkg + "/lib/stublibs:",
          "OCAMLPATH=" + pkg + "/lib:",
          "MAN_PATH=" + pkg + "/man:",
          "PATH=" + pkg + "/bin::/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
          "SHELL=env -i /bin/bash --norc --noprofile"};
}

TEST(Hostile, FortyThousandInheritedVariablesReachTheTarget) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  std::vector<std::string> env;
  for (int i = 0; i < 40000; ++i)
    env.push_back(numbered(i, std::to_string(i * 7919)));

  RunResult shown = run({launcher, {launcher, "----env"}, env, "", {}});
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::multiset<std::string> printed = env_lines(shown.out);
  EXPECT_EQ(printed.size(), 40005u);
  for (const std::string& e : env) ASSERT_EQ(printed.count(e), 1u) << e;

  RunResult ran = run({launcher, {launcher, "x"}, env, "", {}});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(env_lines(ran.out, "env:"), printed);
}

// A single environment string may hold 131072 bytes with its NUL. An
// inherited one at that size passes through; a PATH at that size leaves no
// room for the package directory, and the kernel's refusal is reported.
TEST(Hostile, StringsAtTheKernelsSizeLimit) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  const std::size_t max_entry = 131071;
  std::string big = "BIG=" + std::string(max_entry - 4, 'b');
  std::string path = "PATH=/" + std::string(max_entry - 6, 'p');

  RunResult passed = run({launcher, {launcher, "x"}, {big}, "", {}});
  ASSERT_EQ(passed.status, 0) << passed.err;
  EXPECT_EQ(env_lines(passed.out, "env:").count(big), 1u);

  RunResult refused = run({launcher, {launcher, "x"}, {path}, "", {}});
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "Fatal error: exception Unix.Unix_error(Unix.E2BIG, "
                         "\"execve\", \"" + tmp / "R/" + kTargetRel + "\")\n");
  EXPECT_EQ(refused.status, 2);

  // Env mode executes nothing, so it prints the long PATH in full.
  RunResult shown = run({launcher, {launcher, "----env"}, {path}, "", {}});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find(std::string(max_entry - 6, 'p') +
                           ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin\n"),
            std::string::npos);
}

// Names and values are bytes: each of 0x01-0xFF in a name (but '=') and in
// a value comes out unchanged, the empty name too, and entries without '='
// are dropped.
TEST(Hostile, EveryByteValueInNamesAndValues) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  std::vector<std::string> kept, dropped;
  std::string all_bytes;
  for (int b = 1; b <= 0xFF; ++b) {
    const char c = static_cast<char>(b);
    all_bytes += c;
    if (c != '=') kept.push_back(std::string("N") + c + "=v" + c + "v");
    dropped.push_back(std::string("no equals sign ") + (c == '=' ? 'x' : c));
  }
  kept.push_back("ALL=" + all_bytes);
  kept.push_back("=the empty name");
  std::vector<std::string> env = kept;
  env.insert(env.end(), dropped.begin(), dropped.end());

  for (const char* mode : {"----env", "exec"}) {
    SCOPED_TRACE(mode);
    const bool exec = std::string(mode) == "exec";
    RunResult r = run({launcher, {launcher, mode}, env, "", {}});
    ASSERT_EQ(r.status, 0) << r.err;
    // An entry with a newline spans lines, so entries are looked for whole,
    // each between two line ends.
    const std::string prefix = exec ? "env:" : "";
    const std::string text = "\n" + r.out;
    std::size_t newlines = 0;
    for (const std::string& e : kept) {
      EXPECT_NE(text.find("\n" + prefix + e + "\n"), std::string::npos) << e;
      newlines += 1 + std::count(e.begin(), e.end(), '\n');
    }
    for (const std::string& e : dropped)
      EXPECT_EQ(text.find("\n" + prefix + e + "\n"), std::string::npos) << e;
    const std::size_t args = exec ? 2 : 0;
    EXPECT_EQ(static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n')),
              args + newlines + 5);
  }
}

// A target that records which of descriptors 0, 1 and 2 it was given.
std::string install_fd_recorder(const std::string& root) {
  write_file(root + "/" + kTargetRel,
             "#!/bin/sh\n"
             "seen=\n"
             "for fd in 0 1 2; do\n"
             "  if [ -e /proc/$$/fd/$fd ]; then seen=\"$seen open\";\n"
             "  else seen=\"$seen closed\"; fi\n"
             "done\n"
             "echo $seen > \"$1\"\n",
             0755);
  return root + "/bin/vostc";
}

// With standard input, output and error closed the launcher opens nothing
// in their place: the diagnostic modes fail silently with status 2 (their
// output and report have nowhere to go) and the target starts with the
// same three descriptors closed.
TEST(Hostile, StandardDescriptorsClosed) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R", false);
  install_fd_recorder(tmp / "R");
  auto close_all = [] {
    close(0);
    close(1);
    close(2);
  };
  for (const char* mode : {"----where", "----env"}) {
    SCOPED_TRACE(mode);
    RunResult r = run({launcher, {launcher, mode}, {}, "", close_all});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 2);
  }
  const std::string record = tmp / "fds";
  RunResult r = run({launcher, {launcher, record}, {}, "", close_all});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(record), "closed closed closed\n");
}

// With SIGPIPE at its default the launcher dies of it on a pipe whose
// reader has gone, as any writer does, and prints nothing.
TEST(Hostile, BrokenPipeWithSigpipeAtItsDefault) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  auto broken_stdout = [] {
    signal(SIGPIPE, SIG_DFL);
    int p[2];
    if (pipe(p) != 0) _exit(125);
    close(p[0]);
    dup2(p[1], 1);
    close(p[1]);
  };
  for (const char* mode : {"----where", "----env"}) {
    SCOPED_TRACE(mode);
    RunResult r = run({launcher, {launcher, mode}, {}, "", broken_stdout});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 128 + SIGPIPE);
  }
}

// A line and its newline go to a non-blocking pipe in one piece or not at
// all: with room for the line but not its newline, nothing is written and
// the write is reported as one that would block; one byte more, and the
// whole line goes out.
TEST(Hostile, ANonBlockingPipeGetsWholeLinesOnly) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  const std::string line = tmp / "R/" + kTargetRel + "\n";
  for (std::size_t room : {line.size() - 1, line.size()}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    const long capacity = fcntl(fds[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, static_cast<long>(room));
    const std::string filler(static_cast<std::size_t>(capacity) - room, 'x');
    ASSERT_EQ(write(fds[1], filler.data(), filler.size()),
              static_cast<ssize_t>(filler.size()));
    RunResult r = run({launcher, {launcher, "----where"}, {}, "",
                       [&] { dup2(fds[1], 1); }});
    close(fds[1]);
    std::string drained;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) drained.append(buf, n);
    close(fds[0]);
    if (room < line.size()) {
      EXPECT_EQ(r.err, "Fatal error: exception Sys_blocked_io\n");
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(drained, filler);
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(drained, filler + line);
    }
  }
}

// prlimit --as from far too little to enough, for an environment whose
// rewrite needs as much memory again. Each run ends in one of: the kernel
// or the C library refusing to start the program (prlimit's or glibc's own
// message, or a signal before any output); the out-of-memory report; or
// the full output. Once a limit lets the launcher's own code run, every
// larger one does too, so a crash inside the launcher cannot pass for a
// refusal.
TEST(Hostile, AddressSpaceLimitsEndInTheOutOfMemoryReport) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' runtime cannot start under a small "
                    "address-space limit";
  const std::string prlimit = "/usr/bin/prlimit";
  if (access(prlimit.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << prlimit;
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  std::vector<std::string> env;
  for (int i = 0; i < 4000; ++i)
    env.push_back(numbered(i, P + "/lib"));

  auto run_limited = [&](long kib) {
    return run({prlimit,
                {prlimit, "--as=" + std::to_string(kib * 1024), "--",
                 launcher, "----env"},
                env, "", {}});
  };
  const RunResult full = run({launcher, {launcher, "----env"}, env, "", {}});
  ASSERT_EQ(full.status, 0) << full.err;

  // The smallest limit, in steps of 32 KiB, under which the run completes;
  // from there down in the same steps.
  const long step = 32;
  long low = 0, high = step;
  while (run_limited(high).status != 0) {
    low = high;
    high *= 2;
    ASSERT_LE(high, 1 << 20) << "never ran to the end under any limit";
  }
  while (high - low > step) {
    long mid = (low + high) / 2 / step * step;
    (run_limited(mid).status == 0 ? high : low) = mid;
  }

  enum Outcome { Refused, OutOfMemory, Complete };
  long lowest_run = -1, highest_refused = -1, out_of_memory = 0;
  for (long kib = high; kib > 0; kib -= step) {
    RunResult r = run_limited(kib);
    SCOPED_TRACE("--as " + std::to_string(kib) + " KiB: status " +
                 std::to_string(r.status) + ", stderr " + r.err);
    Outcome outcome;
    if (r.status == 0) {
      ASSERT_EQ(r.out, full.out);
      ASSERT_EQ(r.err, "");
      outcome = Complete;
    } else if (r.status == 2) {
      ASSERT_EQ(r.out, "");
      ASSERT_TRUE(r.err == "Fatal error: exception Out of memory\n" ||
                  r.err == "Fatal error: out of memory in uncaught exception handler\n");
      outcome = OutOfMemory;
      ++out_of_memory;
    } else {
      ASSERT_EQ(r.out, "");
      ASSERT_TRUE(r.err.starts_with("prlimit: failed to execute ") ||
                  r.err.starts_with("Fatal glibc error: ") ||
                  (r.status > 128 && r.err.empty()));
      outcome = Refused;
    }
    if (outcome == Refused) {
      highest_refused = std::max(highest_refused, kib);
      if (r.err.starts_with("prlimit: ")) break;  // smaller limits: the same
    } else {
      lowest_run = kib;
    }
  }
  EXPECT_GT(out_of_memory, 0) << "no limit made an allocation fail";
  EXPECT_LT(highest_refused, lowest_run)
      << "a run that failed without the report lay above one that got it";
}

TEST(Hostile, LinkLoopOnTheWayToTheLauncher) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' runtime needs /proc, which this test hides";
  if (!can_hide_proc()) GTEST_SKIP() << "cannot make a mount namespace";
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  fs::create_symlink("self", tmp / "self");
  fs::create_symlink("b", tmp / "a");
  fs::create_symlink("a", tmp / "b");
  struct Case {
    std::string arg0, looping_link;
  } cases[] = {
      {tmp / "self/../R/bin/vostc", tmp / "self"},
      {tmp / "a/bin/vostc", tmp / "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg0);
    RunResult r = run({launcher, {c.arg0, "----where"}, {}, "", hide_proc});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Fatal error: exception Unix.Unix_error(Unix.ELOOP, \"readlink\", \"" +
                  c.looping_link + "\")\n");
    EXPECT_EQ(r.status, 2);
  }
}

// Without /proc the launcher goes by argument 0, which the kernel lets
// reach 128 KiB: some 65,000 components, each looked at in turn (none of
// them exists, so each is kept as written, and a ".." after one takes it
// back off). Memory and time stay linear in the path: each run has 64 MiB
// of address space and two seconds of processor time, where a copy of the
// path for each component it looks at once took 4.2 GB and 40 s.
TEST(Hostile, ArgumentZeroAtTheKernelsSizeLimitWithoutProc) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' runtime needs /proc, which this test hides";
  if (!can_hide_proc()) GTEST_SKIP() << "cannot make a mount namespace";
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  const std::size_t kMaxArg = 131072 - 1;  // with its NUL
  auto repeat = [](const std::string& piece, std::size_t bytes) {
    std::string s;
    while (s.size() + piece.size() <= bytes) s += piece;
    return s;
  };
  std::string down = repeat("a/", kMaxArg - 8) + "vostc";
  std::string absolute = tmp.path() + "/";
  absolute += repeat("a/", kMaxArg - absolute.size() - 8) + "vostc";
  const std::string half = repeat("a/", (kMaxArg - 16) / 5 * 2);
  std::string down_and_up = half + repeat("../", half.size() / 2 * 3) + "R/bin/vostc";
  std::string back_and_forth = repeat("a/../", kMaxArg - 16) + "R/bin/vostc";
  struct Case {
    std::string arg0, root;  // the install root it leads to
  } cases[] = {
      {down, tmp.path() + "/" + down.substr(0, down.size() - 8)},
      {absolute, absolute.substr(0, absolute.size() - 8)},
      {down_and_up, tmp / "R"},
      {back_and_forth, tmp / "R"},
  };
  auto limited = [] {
    hide_proc();
    const rlimit memory = {64 << 20, 64 << 20}, cpu = {2, 3};
    if (setrlimit(RLIMIT_AS, &memory) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0)
      _exit(125);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg0.substr(0, 40) + "... (" + std::to_string(c.arg0.size()) +
                 " bytes)");
    ASSERT_LE(c.arg0.size(), kMaxArg);
    RunResult r = run({launcher, {c.arg0, "----where"}, {}, tmp.path(), limited});
    ASSERT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.root + "/3/i/vost-ecbbc26e/bin/vostc.exe\n");
    EXPECT_EQ(r.status, 0);
  }
}

// A directory where a set-user-ID file takes effect and that `nobody` can
// reach: the temporary directory, /tmp, or else the build directory.
std::string setuid_capable_parent() {
  for (std::string dir : {temp_parent(), std::string("/tmp"),
                          fs::path(VOSTC_BINARY).parent_path().string()}) {
    struct statvfs fsinfo;
    if (statvfs(dir.c_str(), &fsinfo) != 0 || (fsinfo.f_flag & ST_NOSUID))
      continue;
    bool reachable = true;
    for (fs::path p = dir; reachable && p != p.root_path(); p = p.parent_path()) {
      struct stat st;
      reachable = stat(p.c_str(), &st) == 0 && (st.st_mode & S_IXOTH);
    }
    if (reachable) return dir;
  }
  return "";
}

// A directory for set-user-ID copies that `nobody` can reach, removed with
// everything in it; `ready` is false (with `why`) where this machine cannot
// make one.
struct PrivilegedDir {
  std::string dir, why;
  uid_t uid = 0;
  gid_t gid = 0;
  bool ready = false;

  PrivilegedDir() {
    if (geteuid() != 0) {
      why = "needs root to make a set-user-ID copy";
      return;
    }
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) {
      why = "no user nobody";
      return;
    }
    uid = nobody->pw_uid;
    gid = nobody->pw_gid;
    const std::string parent = setuid_capable_parent();
    if (parent.empty()) {
      why = "no directory allows set-user-ID files";
      return;
    }
    std::string tmpl = parent + "/vostc-setuid-XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr) {
      why = "mkdtemp failed";
      return;
    }
    dir = tmpl;
    ready = true;
  }
  ~PrivilegedDir() {
    if (ready) fs::remove_all(dir);
  }
  // Every directory in the tree open to `nobody`.
  void open_to_all() const {
    for (const auto& entry : fs::recursive_directory_iterator(dir))
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms(0755));
    fs::permissions(dir, fs::perms(0755));
  }
  static void make_set_user_id(const std::string& file) {
    ASSERT_EQ(chown(file.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(file.c_str(), 04755), 0);
  }
  // For RunSpec::in_child: the rest of the run is `nobody`'s.
  std::function<void()> as_nobody() const {
    return [uid = uid, gid = gid] {
      if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
        _exit(125);
    };
  }
};

// A set-user-ID root launcher run by `nobody`. Its caller's environment is
// taken as empty, and nothing its caller controls chooses what runs: not
// argument 0 (without the kernel's record of its path it stops), not the
// place the file was linked or moved to (a launcher that was never
// relocated refuses, rather than find its store from its own path), and not
// the working directory (no search path it makes holds an empty element,
// which would name the directory of whoever runs it).
TEST(Hostile, SetUserIdLauncherRunByAnUnprivilegedUser) {
  PrivilegedDir privileged;
  if (!privileged.ready) GTEST_SKIP() << privileged.why;
  const std::string& dir = privileged.dir;
  const std::string launcher = install_tree(dir + "/R");
  install_tree(dir + "/other");
  privileged.open_to_all();

  const std::string unrelocated = dir + "/R/bin/vostc-suid";
  copy_executable(launcher, unrelocated);
  const std::string relocated = dir + "/R/bin/vostc-suid-relocated";
  copy_executable(launcher, relocated);
  RunResult relocation =
      run({VOSTC_RELOCATE, {"vostc-relocate", relocated, dir + "/R/3"}, {}, "", {}});
  ASSERT_EQ(relocation.status, 0) << relocation.err;
  // The store as the relocated launcher names it (padded to the slot).
  RunResult where_relocated =
      run({relocated, {relocated, "----where"}, {}, "", {}});
  const std::string tail = std::string(kTargetRel) + "\n";
  ASSERT_TRUE(where_relocated.out.ends_with(tail)) << where_relocated.out;
  const std::string store = where_relocated.out.substr(
      0, where_relocated.out.size() - tail.size());
  for (const std::string& file : {unrelocated, relocated})
    PrivilegedDir::make_set_user_id(file);
  const std::function<void()> as_nobody = privileged.as_nobody();
  const std::vector<std::string> env = {
      "PATH=/usr/bin:/bin", "FOO=bar", "LD_PRELOAD=/nonexistent.so",
      "CAML_LD_LIBRARY_PATH=/tmp/evil"};
  const std::string other_arg0 = dir + "/other/bin/vostc";

  for (const char* mode : {"----where", "----env", "x"}) {
    SCOPED_TRACE(mode);
    RunResult r = run({unrelocated, {other_arg0, mode}, env, "", as_nobody});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Fatal error: exception Sys_error(\"set-user-ID or set-group-ID "
              "launcher was never relocated; it will not take its install "
              "store from its own path\")\n");
    EXPECT_EQ(r.status, 2);
  }

  RunResult shown = run({relocated, {other_arg0, "----env"}, env, "", as_nobody});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  EXPECT_EQ(env_lines(shown.out), settings_from_empty(store + "3", true));

  RunResult where = run({relocated, {other_arg0, "----where"}, env, "", as_nobody});
  EXPECT_EQ(where.out, store + kTargetRel + "\n");
  EXPECT_EQ(where.status, 0);

  RunResult ran = run({relocated, {other_arg0, "x"}, env, "", as_nobody});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(env_lines(ran.out, "env:"), settings_from_empty(store + "3", true));

  // Without privileges nothing changes: an empty environment still gives
  // the empty elements, and the unrelocated launcher uses its fallback.
  RunResult plain_env = run({launcher, {launcher, "----env"}, {}, "", as_nobody});
  EXPECT_EQ(env_lines(plain_env.out), settings_from_empty(dir + "/R/3"));

  if (kSanitized || !can_hide_proc()) return;
  // Without the kernel's record, only the unprivileged launcher follows
  // argument 0 to the other tree.
  auto no_proc_as_nobody = [&as_nobody] {
    hide_proc();
    as_nobody();
  };
  RunResult plain = run({launcher, {other_arg0, "----where"}, env, "",
                         no_proc_as_nobody});
  EXPECT_EQ(plain.out, dir + "/other/" + kTargetRel + "\n");
  RunResult secure = run({relocated, {other_arg0, "----where"}, env, "",
                          no_proc_as_nobody});
  EXPECT_EQ(secure.out, "");
  EXPECT_EQ(secure.err,
            "Fatal error: exception Unix.Unix_error(Unix.ENOENT, \"readlink\", "
            "\"/proc/self/exe\")\n");
  EXPECT_EQ(secure.status, 2);
}

// Without /proc the launcher follows the links on its way as the system
// does: a long link target is read whole, and a ".." after a linked
// directory leads to that directory's real parent, in a link's target and
// in a relative argument 0 alike (lnk/../final from a/ is x/final, which
// leads to a/R, where the text alone says a/final).
TEST(Hostile, LinksWithoutProcAreFollowedAsTheSystemFollowsThem) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' runtime needs /proc, which this test hides";
  if (!can_hide_proc()) GTEST_SKIP() << "cannot make a mount namespace";
  TempDir tmp;
  install_tree(tmp / "x/R");
  std::string long_target;
  while (long_target.size() < 1050) long_target += "./";
  long_target += "x/R/bin/vostc";  // 1,065 bytes
  fs::create_symlink(long_target, tmp / "long");
  fs::create_directories(tmp / "x/real/a/b");
  fs::create_directories(tmp / "x/top");
  fs::create_symlink("../real/a/b", tmp / "x/top/link_to_b");
  fs::create_symlink("../../../R/bin/vostc", tmp / "x/real/a/b/L");
  install_tree(tmp / "a/R");
  fs::create_directories(tmp / "a/x/y");
  fs::create_symlink("x/y", tmp / "a/lnk");
  fs::create_symlink("../R/bin/vostc", tmp / "a/x/final");
  struct Case {
    std::string arg0, cwd, root;
  } cases[] = {
      {tmp / "long", "", tmp / "x/R"},
      {tmp / "x/top/link_to_b/L", "", tmp / "x/R"},
      {"x/top/link_to_b/L", tmp.path(), tmp / "x/R"},
      {"lnk/../final", tmp / "a", tmp / "a/R"},
      {tmp / "a/lnk/../final", "", tmp / "a/R"},
      {"./lnk/./../y/../../lnk/../final", tmp / "a", tmp / "a/R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg0 + " from " + c.cwd);
    RunResult r = run({tmp / "x/R/bin/vostc", {c.arg0, "----where"}, {}, c.cwd,
                       hide_proc});
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.root + "/" + kTargetRel + "\n");
    EXPECT_EQ(r.status, 0);
  }
}

// A launcher that vostc-make made from `manifest` (rows, one a line).
std::string make_launcher(const std::string& dir, const std::string& name,
                          const std::string& manifest) {
  const std::string manifest_file = dir + "/" + name + ".manifest";
  write_file(manifest_file, manifest);
  const std::string launcher = dir + "/R/bin/" + name;
  fs::create_directories(dir + "/R/bin");
  RunResult made = run({VOSTC_MAKE,
                        {"vostc-make", "--launcher", VOSTC_BASE, "-o", launcher,
                         manifest_file},
                        {}, "", {}});
  EXPECT_EQ(made.status, 0) << made.err;
  return launcher;
}

// Set-user-ID and run by `nobody`, a relocated launcher takes only what its
// packager and its installer wrote: values that are no search paths stay
// as written, an empty element goes only where the caller's absent value
// left it, a prefix adds no relative element, and a run of '_' that
// expansion makes is not taken for a placeholder. Run by its owner
// without privileges, the same file keeps every value as the rows make it.
TEST(Hostile, APrivilegedLauncherTakesOnlyWhatItsMakersWrote) {
  PrivilegedDir privileged;
  if (!privileged.ready) GTEST_SKIP() << privileged.why;
  const std::string& dir = privileged.dir;
  const std::string half_run(43, '_');
  const std::string launcher = make_launcher(dir, "values",
      "target @STORE@/bin/probe\n"
      "set ADDR ::1\n"
      "set TZ :/etc/localtime\n"
      "set URL http://[::1]:8080/\n"
      "set PATH @STORE@/bin:$PATH\n"
      "set A " + half_run + "\n"
      "set B $A$A\n"
      "prefix LIBS : lib/rel:@STORE@/lib:$NONE\n");
  const std::string store = dir + "/S";
  copy_executable(VOSTC_PROBE, store + "/bin/probe");
  RunResult relocation =
      run({VOSTC_RELOCATE, {"vostc-relocate", launcher, store}, {}, "", {}});
  ASSERT_EQ(relocation.status, 0) << relocation.err;
  const std::string privileged_copy = launcher + "-suid";
  copy_executable(launcher, privileged_copy);
  PrivilegedDir::make_set_user_id(privileged_copy);
  privileged.open_to_all();

  const std::vector<std::string> env = {"PATH=/usr/bin", "NONE=lib/evil"};
  const std::multiset<std::string> written = {
      "ADDR=::1", "TZ=:/etc/localtime", "URL=http://[::1]:8080/",
      "A=" + half_run, "B=" + half_run + half_run};
  std::multiset<std::string> secure = written;
  secure.insert({"PATH=" + store + "/bin", "LIBS=" + store + "/lib"});
  RunResult shown = run({privileged_copy, {privileged_copy, "----env"}, env,
                         dir, privileged.as_nobody()});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(env_lines(shown.out), secure);
  RunResult ran = run({privileged_copy, {privileged_copy, "x"}, env, dir,
                       privileged.as_nobody()});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(env_lines(ran.out, "env:"), secure);

  std::multiset<std::string> plain = written;
  plain.insert({"PATH=" + store + "/bin:/usr/bin",
                "LIBS=lib/rel:" + store + "/lib:lib/evil", "NONE=lib/evil"});
  // The run of 86 '_' that B holds is a placeholder to an unprivileged run.
  plain.erase("B=" + half_run + half_run);
  plain.insert("B=" + dir + "/R/3");
  RunResult unprivileged =
      run({launcher, {launcher, "----env"}, env, dir, {}});
  ASSERT_EQ(unprivileged.status, 0) << unprivileged.err;
  EXPECT_EQ(env_lines(unprivileged.out), plain);
}

// An installer that overwrites the slots in place with a store that is not
// absolute makes a relative target, which would run whatever the caller's
// working directory holds under that name: a privileged run refuses it in
// every mode.
TEST(Hostile, APrivilegedLauncherRefusesARelativeTarget) {
  PrivilegedDir privileged;
  if (!privileged.ready) GTEST_SKIP() << privileged.why;
  const std::string& dir = privileged.dir;
  const std::string launcher = make_launcher(dir, "relative",
      "target @STORE@/run\nset PATH @STORE@/bin:$PATH\n");
  const std::string run86(86, '_');
  const std::string padded = "sbin-tool" + std::string(86 - 9, '/');
  std::string bytes = read_file(launcher);
  int slots = 0;
  for (std::size_t at = bytes.find(run86); at != std::string::npos;
       at = bytes.find(run86, at + 86), ++slots)
    bytes.replace(at, 86, padded);
  ASSERT_EQ(slots, 2);
  write_file(launcher, bytes, 0755);
  PrivilegedDir::make_set_user_id(launcher);
  // What the relative target would name, from the caller's directory.
  copy_executable(VOSTC_PROBE, dir + "/" + padded + "/run");
  privileged.open_to_all();
  for (const char* mode : {"----where", "----env", "x"}) {
    SCOPED_TRACE(mode);
    RunResult r = run({launcher, {launcher, mode}, {}, dir,
                       privileged.as_nobody()});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Fatal error: exception Sys_error(\"set-user-ID or set-group-ID "
              "launcher will not run a target that is not an absolute path: " +
                  padded + "/run\")\n");
    EXPECT_EQ(r.status, 2);
  }
}

// A static C program runs under a 12 KiB stack limit; so does the
// launcher, in every mode and in its fatal report, and without /proc where
// it follows 38 links, each of which names the one before it followed by
// "..": A_i -> A_{i-1}/../bin (the resolution of one needs that of the one
// before; it once recursed). The kernel starts the stack at a random
// offset, so each case runs many times.
TEST(Hostile, RunsUnderASmallStackLimit) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' runtime needs a larger stack";
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  auto small_stack = [] {
    const rlimit limit = {12288, 12288};
    if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(125);
  };
  const std::string target = tmp / "R/" + kTargetRel;
  for (int i = 0; i < 20; ++i) {
    RunResult where = run({launcher, {launcher, "----where"}, {"A=1"}, "",
                           small_stack});
    ASSERT_EQ(where.status, 0) << "run " << i << ": " << where.err;
    ASSERT_EQ(where.out, target + "\n");
    RunResult env = run({launcher, {launcher, "----env"}, {"A=1"}, "",
                         small_stack});
    ASSERT_EQ(env.status, 0) << "run " << i << ": " << env.err;
    RunResult failed = run({launcher, {launcher, "x"}, {"A=1"}, "",
                            small_stack});
    ASSERT_EQ(failed.status, 2) << "run " << i;
    ASSERT_EQ(failed.err,
              "Fatal error: exception Unix.Unix_error(Unix.ENOENT, \"execve\", "
              "\"" + target + "\")\n");
  }
  if (!can_hide_proc()) GTEST_SKIP() << "cannot make a mount namespace";
  fs::create_directories(tmp / "R/A_0");
  for (int i = 1; i <= 38; ++i)
    fs::create_symlink("A_" + std::to_string(i - 1) + "/../bin",
                       tmp / ("R/A_" + std::to_string(i)));
  const std::string chained = tmp / "R/A_38/vostc";
  auto no_proc_small_stack = [&small_stack] {
    hide_proc();
    small_stack();
  };
  for (int i = 0; i < 20; ++i) {
    RunResult where = run({launcher, {chained, "----where"}, {"A=1"}, "",
                           no_proc_small_stack});
    ASSERT_EQ(where.status, 0) << "run " << i << ": " << where.err;
    ASSERT_EQ(where.out, target + "\n");
  }
}

// With no record of its path and no argument 0 (the kernel passes an empty
// one for an empty vector), the launcher has no path to go by: it stops,
// where it once took its working directory for its own path.
TEST(Hostile, NoArgumentZeroAndNoProcIsNoPath) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers' runtime needs /proc, which this test hides";
  if (!can_hide_proc()) GTEST_SKIP() << "cannot make a mount namespace";
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R");
  fs::create_directories(tmp / "cwd");
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{}, std::vector<std::string>{""},
        std::vector<std::string>{"", "----where"}}) {
    SCOPED_TRACE(argv.size());
    RunResult r = run({launcher, argv, {}, tmp / "cwd", hide_proc});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Fatal error: exception Unix.Unix_error(Unix.ENOENT, \"readlink\", "
              "\"/proc/self/exe\")\n");
    EXPECT_EQ(r.status, 2);
  }
}

// Many inherited variables whose values are a placeholder run, each
// rewritten to the install root, in where and env modes. The rewrite once
// read each entry by a pass over every one rewritten before it: 0.46 s of
// processor time here against 0.03 s now. The kernel passes no more than
// some 60,000 such variables (and those only from a process with a large
// stack limit), too few for a time limit to tell the two apart reliably;
// RewriteEntriesTest does, at 300,000. Here two seconds are a guard.
TEST(Hostile, ManyPlaceholderValuesAreRewrittenInLinearTime) {
  TempDir tmp;
  std::string launcher = install_tree(tmp / "R");
  std::vector<std::string> env;
  for (int i = 0; i < 50000; ++i) env.push_back(numbered(i, P));
  auto limited = [] {
    // The sanitizers' runtime takes several times as long.
    const rlim_t seconds = kSanitized ? 10 : 2;
    const rlimit stack = {64 << 20, 64 << 20}, cpu = {seconds, seconds + 1};
    if (setrlimit(RLIMIT_STACK, &stack) != 0 || setrlimit(RLIMIT_CPU, &cpu) != 0)
      _exit(125);
  };
  RunResult where = run({launcher, {launcher, "----where"}, env, "", limited});
  ASSERT_EQ(where.err, "");
  EXPECT_EQ(where.out, tmp / "R/" + kTargetRel + "\n");
  EXPECT_EQ(where.status, 0);
  RunResult shown = run({launcher, {launcher, "----env"}, env, "", limited});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::multiset<std::string> printed = env_lines(shown.out);
  EXPECT_EQ(printed.size(), env.size() + 5);
  for (int i = 0; i < 50000; i += 4999)
    EXPECT_EQ(printed.count(numbered(i, tmp / "R/3")), 1u) << i;
}

// A directory made and removed with the *at calls, `levels` deep below
// `parent`, each component `name`: its path can be longer than any path
// the system takes whole.
class DeepDir {
 public:
  DeepDir(const std::string& parent, const std::string& name, int levels)
      : parent_(parent), name_(name) {
    fds_.push_back(open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    path_ = parent;
    for (int i = 0; i < levels; ++i) {
      if (mkdirat(fds_.back(), name.c_str(), 0755) != 0) break;
      fds_.push_back(openat(fds_.back(), name.c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      path_ += "/" + name;
    }
  }
  ~DeepDir() {
    if (fds_.size() > 1) remove_entry(fds_[0], name_);
    for (int fd : fds_) close(fd);
  }
  bool ok(int levels) const {
    return static_cast<int>(fds_.size()) == levels + 1 && fds_.back() >= 0;
  }
  const std::string& path() const { return path_; }
  int fd() const { return fds_.back(); }

  // Makes `rel` (each of its directories too) below the deepest directory
  // and returns a descriptor of it.
  int make_dirs(const std::string& rel) const {
    int at = dup(fd());
    std::size_t begin = 0;
    while (begin < rel.size()) {
      std::size_t end = rel.find('/', begin);
      if (end == std::string::npos) end = rel.size();
      const std::string piece = rel.substr(begin, end - begin);
      mkdirat(at, piece.c_str(), 0755);
      int next = openat(at, piece.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      close(at);
      at = next;
      begin = end + 1;
    }
    return at;
  }
  // Copies the executable `from` to `rel` below the deepest directory.
  void copy_in(const std::string& from, const std::string& rel) const {
    const std::size_t slash = rel.rfind('/');
    const int dir = make_dirs(rel.substr(0, slash));
    const std::string bytes = read_file(from);
    const int out = openat(dir, rel.substr(slash + 1).c_str(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(out, bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
    close(out);
    close(dir);
  }

 private:
  static void remove_entry(int dir, const std::string& name) {
    const int fd = openat(dir, name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      unlinkat(dir, name.c_str(), 0);
      return;
    }
    DIR* d = fdopendir(dup(fd));
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        names.push_back(e->d_name);
    closedir(d);
    for (const std::string& n : names) remove_entry(fd, n);
    close(fd);
    unlinkat(dir, name.c_str(), AT_REMOVEDIR);
  }

  std::string parent_, name_, path_;
  std::vector<int> fds_;
};

// A working directory longer than the 4,095 bytes the system's own call
// reports is read all the same, with /proc or without, whether the
// launcher goes by its absolute path or by a relative argument 0 from that
// directory; one that was removed still ends every run.
TEST(Hostile, AWorkingDirectoryLongerThanTheSystemReports) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R");
  const int levels = 25;
  DeepDir deep(tmp.path(), std::string(200, 'd'), levels);
  ASSERT_TRUE(deep.ok(levels));
  ASSERT_GT(deep.path().size(), 5000u);
  deep.copy_in(VOSTC_BINARY, "R/bin/vostc");
  const int gone_parent = deep.make_dirs("gone");
  ASSERT_GE(gone_parent, 0);
  ASSERT_EQ(mkdirat(gone_parent, "x", 0755), 0);
  const int gone = openat(gone_parent, "x", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(gone, 0);
  const int deep_fd = deep.fd();
  const bool no_proc = !kSanitized && can_hide_proc();
  for (bool hidden : {false, true}) {
    if (hidden && !no_proc) continue;
    SCOPED_TRACE(hidden ? "without /proc" : "with /proc");
    auto in_deep = [deep_fd, hidden] {
      if (hidden) hide_proc();
      if (fchdir(deep_fd) != 0) _exit(125);
    };
    RunResult absolute =
        run({launcher, {launcher, "----where"}, {}, "", in_deep});
    EXPECT_EQ(absolute.err, "");
    EXPECT_EQ(absolute.out, tmp / "R/" + kTargetRel + "\n");
    EXPECT_EQ(absolute.status, 0);
    RunResult relative =
        run({"R/bin/vostc", {"R/bin/vostc", "----where"}, {}, "", in_deep});
    // The sanitizers' runtime warns that it cannot read /proc/self/exe,
    // which names no path that long.
    if (!kSanitized) {
      EXPECT_EQ(relative.err, "");
    }
    EXPECT_EQ(relative.out, deep.path() + "/R/" + kTargetRel + "\n");
    EXPECT_EQ(relative.status, 0);
    auto in_removed = [gone, gone_parent, hidden] {
      if (hidden) hide_proc();
      if (fchdir(gone) != 0 || unlinkat(gone_parent, "x", AT_REMOVEDIR) != 0)
        _exit(125);
    };
    for (const char* mode : {"----where", "----env", "x"}) {
      SCOPED_TRACE(mode);
      RunResult removed = run({launcher, {launcher, mode}, {}, "", in_removed});
      EXPECT_EQ(removed.out, "");
      EXPECT_EQ(removed.err,
                "Fatal error: exception Sys_error(\"No such file or directory\")\n");
      EXPECT_EQ(removed.status, 2);
      ASSERT_EQ(mkdirat(gone_parent, "x", 0755), 0);
      // The descriptor still names the removed one; take the new one.
      const int fresh = openat(gone_parent, "x", O_RDONLY | O_DIRECTORY);
      ASSERT_EQ(dup3(fresh, gone, O_CLOEXEC), gone);
      close(fresh);
    }
  }
  close(gone);
  close(gone_parent);
}

// A privileged run does not let a value that its caller's absent
// variables leave empty search the caller's directory: a setting written
// only of $NAME references (and the ':' between them) that comes out
// empty unsets its variable. Here `set PATH $PATH` before env, run by
// `nobody` from a directory that holds `helper`: env finds no helper.
TEST(Hostile, APrivilegedRunUnsetsAValueItsCallerLeftEmpty) {
  PrivilegedDir privileged;
  if (!privileged.ready) GTEST_SKIP() << privileged.why;
  const std::string& dir = privileged.dir;
  const std::string env_program = "/usr/bin/env";
  if (access(env_program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << env_program;
  struct Case {
    std::string value;
  } cases[] = {{"$PATH"}, {"$PATH$NONE"}, {"$PATH:$NONE"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string name = "run" + std::to_string(n++);
    const std::string launcher = dir + "/R/bin/" + name;
    std::filesystem::create_directories(dir + "/R/bin");
    RunResult made = run({VOSTC_MAKE,
                          {"vostc-make", "--launcher", VOSTC_BASE, "-o", launcher,
                           "--target", env_program, "--set", "PATH", c.value,
                           "--add-flag", "helper"},
                          {}, "", {}});
    ASSERT_EQ(made.status, 0) << made.err;
    PrivilegedDir::make_set_user_id(launcher);
    const std::string cwd = dir + "/cwd";
    write_file(cwd + "/helper", "#!/bin/sh\necho helper ran as $(id -u)\n", 0755);
    privileged.open_to_all();
    RunResult r = run({launcher, {launcher}, {"PATH=/usr/bin:/bin"}, cwd,
                       privileged.as_nobody()});
    EXPECT_EQ(r.out.find("helper ran"), std::string::npos) << r.out;
    EXPECT_NE(r.status, 0);
    RunResult shown = run({launcher, {launcher, "----env"}, {"PATH=/usr/bin"},
                           cwd, privileged.as_nobody()});
    EXPECT_EQ(shown.out, "");
    EXPECT_EQ(shown.status, 0) << shown.err;
  }
}

}  // namespace
}  // namespace vostc::testing
