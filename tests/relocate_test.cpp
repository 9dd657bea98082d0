// vostc-relocate on built launchers in temporary install trees: the life
// cycle of an installed launcher, and every refusal leaving it untouched.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "support/process.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

const std::string kSlot(86, '_');
const std::string kTargetSuffix = "/i/vost-ecbbc26e/bin/vostc.exe";
const std::string kSystemPath = ":/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin";

// A store path as a relocated slot holds it: '/' bytes in front up to the
// slot's 86 bytes (the store paths of these tests are far shorter).
std::string padded(const std::string& store) {
  return std::string(86 - store.size(), '/') + store;
}

RunResult relocate(std::vector<std::string> args,
                   std::function<void()> in_child = {}) {
  args.insert(args.begin(), VOSTC_RELOCATE);
  return run({VOSTC_RELOCATE, args, {}, "", std::move(in_child)});
}

RunResult launch(const std::string& launcher, std::vector<std::string> args,
                 std::vector<std::string> env = {}) {
  args.insert(args.begin(), launcher);
  return run({launcher, args, std::move(env), "", {}});
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The default launcher run in its three modes with its store at `store`.
void expect_launches_under(const std::string& launcher,
                           const std::string& store) {
  const std::string target = store + kTargetSuffix;
  RunResult where = launch(launcher, {"----where"});
  EXPECT_EQ(where.out, target + "\n");
  EXPECT_EQ(where.status, 0);

  RunResult env = launch(launcher, {"----env"}, {"HOME=/h"});
  std::vector<std::string> lines = testing::lines(env.out);
  const std::string pkg = store + "/i/vost-ecbbc26e";
  EXPECT_TRUE(has(lines, "PATH=" + pkg + "/bin:" + kSystemPath)) << env.out;
  EXPECT_TRUE(has(lines, "CAML_LD_LIBRARY_PATH=" + pkg + "/stublibs:" + pkg +
                             "/lib/stublibs:"))
      << env.out;
  EXPECT_TRUE(has(lines, "MAN_PATH=" + pkg + "/man:")) << env.out;
  EXPECT_EQ(env.status, 0);

  RunResult exec = launch(launcher, {"a b", "c"}, {"HOME=/h"});
  lines = testing::lines(exec.out);
  ASSERT_GE(lines.size(), 3u) << exec.err;
  EXPECT_EQ(lines[0], "argv:0:" + target);
  EXPECT_EQ(lines[1], "argv:1:a b");
  EXPECT_EQ(lines[2], "argv:2:c");
  EXPECT_TRUE(has(lines, "env:OCAMLPATH=" + pkg + "/lib:")) << exec.out;
  EXPECT_EQ(exec.err, "");
  EXPECT_EQ(exec.status, 0);
}

TEST(Relocate, InstallRelocateMoveAndRelocateAgain) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R");
  const std::string r_store = tmp / "R/3", s_store = tmp / "S/3";
  {
    SCOPED_TRACE("as installed, on the fallback root");
    expect_launches_under(launcher, r_store);
  }

  RunResult r = relocate({launcher, r_store});
  EXPECT_EQ(r.out, launcher + ": 7 slots relocated to " + r_store + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(launcher).find(kSlot), std::string::npos);
  {
    SCOPED_TRACE("relocated to R/3");
    expect_launches_under(launcher, padded(r_store));
  }

  std::filesystem::rename(tmp / "R", tmp / "S");
  const std::string moved = tmp / "S/bin/vostc";
  RunResult stale = launch(moved, {"x"});
  EXPECT_EQ(stale.err, "Fatal error: exception Unix.Unix_error(Unix.ENOENT, "
                       "\"execve\", \"" + padded(r_store) + kTargetSuffix +
                           "\")\n");
  EXPECT_EQ(stale.status, 2);

  r = relocate({"--from", r_store, moved, s_store});
  EXPECT_EQ(r.out, moved + ": 7 slots relocated from " + r_store + " to " +
                       s_store + "\n");
  EXPECT_EQ(r.status, 0);
  {
    SCOPED_TRACE("moved to S and relocated to S/3");
    expect_launches_under(moved, padded(s_store));
  }
}

TEST(Relocate, AnotherLaunchersSlotsAndSettings) {
  TempDir tmp;
  const std::string launcher = tmp / "R/bin/otherlaunch";
  copy_executable(VOSTC_OTHER_LAUNCHER, launcher);
  copy_executable(VOSTC_PROBE, tmp / "R/3/libexec/other/probe");
  for (bool relocated : {false, true}) {
    SCOPED_TRACE(relocated ? "relocated" : "on the fallback root");
    std::string store = tmp / "R/3";
    if (relocated) {
      RunResult r = relocate({launcher, store});
      EXPECT_EQ(r.out, launcher + ": 5 slots relocated to " + store + "\n");
      ASSERT_EQ(r.status, 0) << r.err;
      store = padded(store);
    }
    RunResult where = launch(launcher, {"----where"});
    EXPECT_EQ(where.out, store + "/libexec/other/probe\n");

    RunResult exec = launch(launcher, {"go"}, {"PATH=/usr/bin", "SHELL=/bin/sh"});
    std::vector<std::string> lines = testing::lines(exec.out);
    ASSERT_GE(lines.size(), 2u) << exec.err;
    EXPECT_EQ(lines[0], "argv:0:" + store + "/libexec/other/probe");
    EXPECT_EQ(lines[1], "argv:1:go");
    std::vector<std::string> env(lines.begin() + 2, lines.end());
    std::sort(env.begin(), env.end());
    EXPECT_EQ(env, (std::vector<std::string>{
                       "env:EMPTY=",
                       "env:OTHER_FLAGS=--root=" + store +
                           "/share -v \"quoted\" back\\slash caf\xc3\xa9"
                           "7 ?\?= 100% --again",
                       "env:OTHER_HOME=" + store,
                       "env:PATH=" + store + "/libexec/other:/usr/bin",
                       "env:SHELL=/bin/sh",
                   }));
    EXPECT_EQ(exec.status, 0);
  }
}

TEST(Relocate, RefusalsLeaveEveryFileAsItWas) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  const std::string dir = tmp / "R/bin";
  const std::string stray = dir + "/stray", probe = dir + "/probe";
  std::string stray_bytes = read_file(launcher);
  stray_bytes.append(1, '\0').append(kSlot);
  write_file(stray, stray_bytes, 0755);
  copy_executable(VOSTC_PROBE, probe);
  std::filesystem::create_directory(dir + "/sub");
  // Cut short after its last slot and its slot record, and by one byte.
  const std::string whole = read_file(launcher);
  const std::size_t after_slots =
      std::max(whole.rfind(kSlot) + 86,
               whole.find("vostc relocation slots: 7\n") + 26) + 1000;
  ASSERT_LT(after_slots, whole.size());
  const std::string cut = dir + "/cut", cut1 = dir + "/cut1";
  write_file(cut, whole.substr(0, after_slots), 0755);
  write_file(cut1, whole.substr(0, whole.size() - 1), 0755);
  const std::string fifo = dir + "/fifo", socket_file = dir + "/socket";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0755), 0);
  {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socket_file.size(), sizeof address.sun_path);
    socket_file.copy(address.sun_path, socket_file.size());
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  // 30 GB of nothing: refused by its size before any of it is read.
  const std::string huge = dir + "/huge";
  write_file(huge, "", 0755);
  std::filesystem::resize_file(huge, 30'000'000'000);
  const auto small_files = [] {
    rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  // A run that would block or read everything is stopped, not waited for.
  const auto bounded = [] {
    alarm(5);
#if !VOSTC_SANITIZED  // the sanitizers' runtime reserves terabytes
    rlimit limit = {512 << 20, 512 << 20};
    setrlimit(RLIMIT_AS, &limit);
#endif
  };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::function<void()> in_child = {};
  } cases[] = {
      {{launcher, std::string("/").append(86, 's')}, 2,
       "STORE is 87 bytes long; a launcher slot holds at most 86"},
      {{launcher, "opt/pkg"}, 2,
       "STORE must be an absolute path, not \"opt/pkg\""},
      {{launcher, "/opt\npkg"}, 2, "STORE holds a newline byte"},
      {{"--from", "/opt\n", launcher, "/opt"}, 2,
       "OLD (--from) holds a newline byte"},
      {{launcher}, 2,
       "expected LAUNCHER and STORE, got 1 operand (see vostc-relocate --help)"},
      {{"--force", launcher, "/opt"}, 2,
       "unknown option \"--force\" (see vostc-relocate --help)"},
      {{"--from", "/old", launcher, "/opt"}, 1,
       launcher + ": no slot holds the store \"/old\" given with --from; it "
                  "was never relocated, so leave out --from"},
      {{probe, "/opt"}, 1, probe + ": not a launcher: it holds no slot record"},
      {{stray, "/opt"}, 1,
       stray + ": found 8 slots but the launcher's record says 7; refusing "
               "to rewrite part of them"},
      {{dir + "/none", "/opt"}, 1,
       "cannot read \"" + dir + "/none\": No such file or directory"},
      {{dir + "/sub", "/opt"}, 1,
       "cannot read \"" + dir + "/sub\": not a regular file"},
      {{launcher, "/opt"}, 1,
       "cannot replace \"" + launcher + "\": write: File too large",
       small_files},
      {{launcher, "/opt/a:b"}, 2,
       "STORE holds ':', which would split every search path the launcher "
       "sets"},
      {{cut, "/opt"}, 1,
       cut + ": cut short or damaged: its section header table ends at byte " +
           std::to_string(whole.size()) + ", past the end of the file (" +
           std::to_string(after_slots) + " bytes)"},
      {{"--dry-run", cut1, "/opt"}, 1,
       cut1 + ": cut short or damaged: its section header table ends at "
              "byte " + std::to_string(whole.size()) +
           ", past the end of the file (" + std::to_string(whole.size() - 1) +
           " bytes)"},
      {{fifo, "/opt"}, 1, "cannot read \"" + fifo + "\": not a regular file",
       bounded},
      {{"--dry-run", fifo, "/opt"}, 1,
       "cannot read \"" + fifo + "\": not a regular file", bounded},
      {{socket_file, "/opt"}, 1,
       "cannot read \"" + socket_file + "\": not a regular file", bounded},
      {{huge, "/opt"}, 1,
       "cannot read \"" + huge + "\": it is 30000000000 bytes long; no "
       "launcher is larger than 64 MiB",
       bounded},
  };
  const std::vector<std::string> listing = entries(dir);
  const std::string files[] = {launcher, stray, probe, cut, cut1};
  std::string before[5];
  for (int i = 0; i < 5; ++i) before[i] = read_file(files[i]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    RunResult r = relocate(c.args, c.in_child);
    EXPECT_EQ(r.err, "vostc-relocate: " + c.err + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, c.status);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(read_file(files[i]), before[i]);
    EXPECT_EQ(entries(dir), listing);
  }
}

TEST(Relocate, RefusesADirectoryItCannotWriteTo) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes to any directory";
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  const std::string before = read_file(launcher);
  chmod((tmp / "R/bin").c_str(), 0555);
  RunResult r = relocate({launcher, "/opt"});
  EXPECT_EQ(r.err, "vostc-relocate: cannot replace \"" + launcher +
                       "\": open a new file in \"" + tmp / "R/bin" +
                       "\": Permission denied\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file(launcher), before);
}

TEST(Relocate, DryRunListsTheSlotsWhereTheyAre) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  const std::string bytes = read_file(launcher);
  RunResult r = relocate({"--dry-run", launcher, "/opt/pkg"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> lines = testing::lines(r.out);
  ASSERT_EQ(lines.size(), 8u) << r.out;
  EXPECT_EQ(lines[0], launcher + ": 7 slots; dry run, nothing written");
  const std::string tail =
      ": \"" + kSlot + "\" -> \"" + padded("/opt/pkg") + "\"";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    std::size_t offset = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "offset %zu", &offset), 1);
    EXPECT_EQ(lines[i], "offset " + std::to_string(offset) + tail);
    EXPECT_EQ(bytes.substr(offset, 86), kSlot);
  }
  EXPECT_EQ(read_file(launcher), bytes);
}

TEST(Relocate, KeepsTheModeAndReplacesTheFileBehindALink) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  chmod(launcher.c_str(), 0710);
  const std::string link = tmp / "vostc";
  ASSERT_EQ(symlink(launcher.c_str(), link.c_str()), 0);
  RunResult r = relocate({link, "/opt/pkg"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  struct stat st;
  ASSERT_EQ(stat(launcher.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0710u);
  EXPECT_EQ(entries(tmp / "R/bin"), std::vector<std::string>{"vostc"});
  EXPECT_EQ(launch(link, {"----where"}).out,
            padded("/opt/pkg") + kTargetSuffix + "\n");
}

TEST(Relocate, RelocatingToTheSameStoreChangesNothing) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  ASSERT_EQ(relocate({launcher, "/opt/pkg"}).status, 0);
  const std::string bytes = read_file(launcher);
  struct stat before, after;
  ASSERT_EQ(stat(launcher.c_str(), &before), 0);
  RunResult r = relocate({"--from", "/opt/pkg", launcher, "/opt/pkg"});
  EXPECT_EQ(r.out, launcher + ": 7 slots already hold /opt/pkg; nothing written\n");
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(stat(launcher.c_str(), &after), 0);
  EXPECT_EQ(read_file(launcher), bytes);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

TEST(Relocate, HelpExplainsTheCommand) {
  RunResult r = relocate({"--help"});
  EXPECT_EQ(r.out.rfind("Usage: vostc-relocate [--dry-run] [--from OLD] "
                        "LAUNCHER STORE\n",
                        0),
            0u);
  for (const char* word : {"--from OLD", "--dry-run", "atomically", "86"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace vostc::testing
