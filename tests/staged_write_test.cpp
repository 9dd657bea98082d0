// The one staged write of both tools, seen from outside while it runs: a
// launcher being relocated is never found busy by a launch, a killed
// vostc-make leaves nothing behind, and a make racing a relocation of its
// directory is never taken for a launcher half made.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "region/codec.h"
#include "support/process.h"
#include "support/seed.h"
#include "support/temp_tree.h"

namespace vostc::testing {
namespace {

// Starts `program` with `args` (argument 0 included), its output on
// /dev/null; returns its process id.
pid_t start(const std::string& program, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  char* envp[] = {nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, or 128 + the signal.
int finish(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The new file is closed before it takes the launcher's name: the system
// refuses to run a file still open for writing (ETXTBSY), which launches
// met a third of the time while their launcher was relocated.
TEST(StagedWrite, LaunchesNeverFindTheLauncherBusyWhileItIsRelocated) {
  TempDir tmp;
  const std::string launcher = install_tree(tmp / "R", false);
  const pid_t relocations = fork();
  if (relocations == 0) {
    for (int i = 0; i < rounds(200); ++i) {
      const pid_t one = start(VOSTC_RELOCATE, {"vostc-relocate", launcher,
                                               i % 2 ? "/opt/a" : "/opt/bb"});
      if (finish(one) != 0) _exit(1);
    }
    _exit(0);
  }
  int launches = 0, busy = 0, other = 0;
  for (;;) {
    const RunResult r = run({launcher, {"vostc", "----where"}, {}, "", {}});
    ++launches;
    if (r.err.find("ETXTBSY") != std::string::npos ||
        r.err.find("busy") != std::string::npos)
      ++busy;
    else if (r.status != 0)
      ++other;
    int status;
    if (waitpid(relocations, &status, WNOHANG) == relocations) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      break;
    }
  }
  EXPECT_EQ(busy, 0) << "of " << launches << " launches";
  EXPECT_EQ(other, 0) << "of " << launches << " launches";
  EXPECT_GT(launches, 10);
}

// vostc-make killed at random moments leaves the output as it was or
// whole, and no file of its own behind: the new file has no name until it
// is complete, and signals wait from its link to its rename.
TEST(StagedWrite, KilledMakesLeaveNothingBehind) {
  TempDir tmp;
  const std::string dir = tmp / "bin";
  std::filesystem::create_directory(dir);
  const unsigned seed = test_seed();
  SCOPED_TRACE(seed_note(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay_us(0, 8000);
  for (int i = 0; i < rounds(60); ++i) {
    SCOPED_TRACE(i);
    const pid_t make = start(VOSTC_MAKE, {"vostc-make", "--launcher", VOSTC_BASE,
                                          "-o", dir + "/l", "--target", "/t"});
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    kill(make, i % 2 ? SIGTERM : SIGINT);
    const int status = finish(make);
    const std::vector<std::string> names = entries(dir);
    if (names.empty()) continue;
    ASSERT_EQ(names, std::vector<std::string>{"l"}) << "exit " << status;
    EXPECT_EQ(mode_of(dir + "/l"), 0755u);
    EXPECT_EQ(region::find_region(read_file(dir + "/l")).ops.size(), 1u);
  }
}

// A make racing a relocation of its directory: the relocation never takes
// the make's new file for a launcher, and the launcher made is whole, of
// mode 0755, fresh or relocated.
TEST(StagedWrite, AMakeRacingARelocationOfItsDirectory) {
  TempDir tmp;
  const std::string dir = tmp / "bin";
  std::filesystem::create_directory(dir);
  for (int i = 0; i < rounds(20); ++i) {
    SCOPED_TRACE(i);
    const pid_t make = start(VOSTC_MAKE, {"vostc-make", "--launcher", VOSTC_BASE,
                                          "-o", dir + "/l", "--target", "@STORE@/t"});
    const pid_t relocation = start(VOSTC_RELOCATE, {"vostc-relocate", dir, "/opt/s"});
    EXPECT_EQ(finish(make), 0);
    finish(relocation);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"l"});
    EXPECT_EQ(mode_of(dir + "/l"), 0755u);
    const region::Region r = region::find_region(read_file(dir + "/l"));
    EXPECT_TRUE(r.store.empty() || r.store == "/opt/s") << r.store;
    const RunResult where = run({dir + "/l", {"l", "----where"}, {}, "", {}});
    EXPECT_EQ(where.status, 0) << where.err;
  }
}

}  // namespace
}  // namespace vostc::testing
