/*
 * Runs StagedFile and remove_leftovers against throwaway directories opened as descriptors. It
 * checks that the new launcher shows under no name before replace renames it, and that a failing
 * finish or a StagedFile dropped unused leaves only the old file. It also checks that a named
 * file's finish runs with signals blocked and the mask is restored afterwards, and that only this
 * user's regular files with leftover names are removed.
 */
#include "toolkit/staged_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "toolkit/temp_name.h"
#include "toolkit/tool_error.h"
#include "support/temp_tree.h"

namespace vostc::toolkit {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing::entries;
using testing::mode_of;

// ASSERT_EQ in this void helper returns only from the helper, so a short write fails the test but
// the caller goes on.
void write_text(int fd, const std::string& text) {
  ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
}

// Both ways of staging: the unnamed file this system has, and the named
// file of systems without one.
TEST(StagedFile, NoNameShowsTheNewFileUntilItIsWholeAndInPlace) {
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir tmp;
    const std::string target = tmp / "launcher";
    write_file(target, "old", 0755);
    // StagedFile and replace work relative to this descriptor, so it stays open until the inner
    // block has destroyed the StagedFile.
    const int dir = open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY);
    {
      StagedFile staged(dir, tmp.path(), unnamed);
      EXPECT_EQ(staged.unnamed(), unnamed);
      write_text(staged.fd(), "new");
      if (unnamed) {
        EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"launcher"});
      } else {
        EXPECT_EQ(entries(tmp.path()),
                  (std::vector<std::string>{staged.name(), "launcher"}));
        EXPECT_TRUE(is_leftover_name(staged.name(), "launcher"));
        // 0600 is the mode the constructor's openat asks for, so the half-written file is private
        // to this user.
        EXPECT_EQ(mode_of(tmp / staged.name()), 0600u);
      }
      // Only once the mode is set does any name show it, and that name is
      // the launcher's.
      std::vector<std::string> seen;
      mode_t mode_in_finish = 0;
      ASSERT_TRUE(staged.replace("launcher", [&](int fd) {
        seen = entries(tmp.path());
        // 04750 adds set-user-ID: the mode no name may show before the launcher's own.
        ASSERT_EQ(fchmod(fd, 04750), 0);
        struct stat st;
        fstat(fd, &st);
        mode_in_finish = st.st_mode & 07777;
      }));
      // Unnamed gives 1 entry, since the link comes only after finish; named gives the temporary
      // name and the launcher.
      EXPECT_EQ(seen.size(), unnamed ? 1u : 2u);
      EXPECT_EQ(mode_in_finish, 04750u);
    }
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"launcher"});
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(mode_of(target), 04750u);
    close(dir);
  }
}

TEST(StagedFile, AFailureLeavesTheOldFileAndNoOtherName) {
  for (bool unnamed : {true, false}) {
    for (bool in_finish : {true, false}) {
      SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named") +
                   (in_finish ? ", finish fails" : ", dropped"));
      TempDir tmp;
      write_file(tmp / "launcher", "old", 0755);
      const int dir = open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY);
      {
        StagedFile staged(dir, tmp.path(), unnamed);
        write_text(staged.fd(), "new");
        // With in_finish false the StagedFile is dropped without replace, and its destructor must
        // remove a named file's temporary name.
        if (in_finish) {
          // The finish throws before any link or rename, so replace itself must discard the named
          // file's temporary name.
          EXPECT_THROW(staged.replace("launcher",
                                      [](int) { throw ToolError(kFailed, "no"); }),
                       ToolError);
        }
      }
      EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"launcher"});
      EXPECT_EQ(read_file(tmp / "launcher"), "old");
      close(dir);
    }
  }
}

// A named file gets its set-ID mode in `finish`, so a kill that could wait
// must wait until the rename is done. (An unnamed one is held off from its
// link to its rename, which the kill test of relocate_hostile_test shows.)
TEST(StagedFile, SignalsWaitUntilTheFileIsInPlace) {
  TempDir tmp;
  write_file(tmp / "launcher", "old", 0755);
  const int dir = open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY);
  StagedFile staged(dir, tmp.path(), false);
  write_text(staged.fd(), "new");
  bool held = false;
  ASSERT_TRUE(staged.replace("launcher", [&](int) {
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    held = sigismember(&now, SIGTERM) && sigismember(&now, SIGHUP) &&
           sigismember(&now, SIGINT);
  }));
  EXPECT_TRUE(held);
  sigset_t after;
  sigprocmask(SIG_BLOCK, nullptr, &after);
  // Assumes SIGTERM was not blocked before replace, so SignalsHeld must have restored the mask.
  EXPECT_FALSE(sigismember(&after, SIGTERM));
  close(dir);
}

TEST(StagedFile, LeftoversAreRemovedAndNothingElse) {
  TempDir tmp;
  // The launcher and names that remove_leftovers must not match for "launcher"; each must survive.
  const std::string keep[] = {"launcher", ".vostc-relocate-seven77",
                              ".other.relocate-Ab12Cd", "vostc-relocate-ABCDEF"};
  for (const std::string& name : keep) write_file(tmp / name, "x");
  // A directory and a symbolic link with leftover-looking names stay, since only regular files,
  // looked at without following links, are removed.
  std::filesystem::create_directory(tmp / ".vostc-relocate-dir123");
  ASSERT_EQ(symlink("launcher", (tmp / ".vostc-relocate-link12").c_str()), 0);
  // This user's set-user-ID file and private file under leftover names are both removed: neither
  // is in expected.
  write_file(tmp / ".vostc-relocate-ABC123", "x", 04755);
  write_file(tmp / ".launcher.relocate-x1Y2z3", "x", 0600);
  const int dir = open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY);
  remove_leftovers(dir, "launcher");
  close(dir);
  std::vector<std::string> expected(std::begin(keep), std::end(keep));
  expected.push_back(".vostc-relocate-dir123");
  expected.push_back(".vostc-relocate-link12");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(tmp.path()), expected);
}

}  // namespace
}  // namespace vostc::toolkit
