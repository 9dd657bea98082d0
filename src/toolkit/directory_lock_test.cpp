// The lock file of a directory: only its writers can open it, a planted
// one that is not a plain file of its own is refused, and it goes with
// the lock.
#include "toolkit/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "support/temp_tree.h"
#include "toolkit/tool_error.h"
#include "toolkit/unique_fd.h"

namespace vostc::toolkit {
namespace {

using testing::TempDir;

// O_DIRECTORY makes the open fail on anything that is not a directory.
UniqueFd open_dir(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

TEST(DirectoryLock, ItsFileOpensOnlyToTheDirectorysWriters) {
  struct Case {
    mode_t dir, file;
  } cases[] = {{0755, 0600}, {0700, 0600}, {0775, 0660}, {0757, 0606}, {01777, 0666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    TempDir tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), c.dir), 0);
    const UniqueFd dir = open_dir(tmp.path());
    const std::string lock_file = tmp / ".vostc-lock";
    // A 077 umask would strip the group and other bits at creation; the expected modes still hold
    // because the lock sets its mode after it creates the file.
    const mode_t mask = ::umask(077);
    {
      const DirectoryLock lock(dir.get(), tmp.path(), {});
      EXPECT_EQ(testing::mode_of(lock_file), c.file);
      // Held: a second taker gives up at once with --wait 0.
      try {
        // Both locks are in one process, but flock conflicts across separate opens of a file, so
        // this try fails. With 0 seconds the deadline has passed after that first try.
        DirectoryLock second(dir.get(), tmp.path(), {0, {}});
        ADD_FAILURE() << "taken twice";
      } catch (const ToolError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "gave up after 0 s waiting for \"" + lock_file +
                      "\", locked by another run; try again, or give --wait SECONDS");
      }
    }
    ::umask(mask);
    // The lock file belonged to this user, so letting go at the end of the block removed it.
    EXPECT_FALSE(std::filesystem::exists(lock_file));
  }
}

TEST(DirectoryLock, RefusesALockFileThatIsNotPlainAndItsOwn) {
  // The link and the FIFO are refused before they are opened. The hard link is opened and locked,
  // then refused because its file has two names.
  const std::function<void(const std::string&)> plant[] = {
      [](const std::string& at) { ASSERT_EQ(::symlink("/etc/passwd", at.c_str()), 0); },
      [](const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
      [](const std::string& at) {
        testing::write_file(at + "-other", "x");
        ASSERT_EQ(::link((at + "-other").c_str(), at.c_str()), 0);
      },
  };
  for (const auto& planted : plant) {
    TempDir tmp;
    planted(tmp / ".vostc-lock");
    const UniqueFd dir = open_dir(tmp.path());
    try {
      DirectoryLock lock(dir.get(), tmp.path(), {0, {}});
      ADD_FAILURE() << "taken";
    } catch (const ToolError& error) {
      EXPECT_EQ(std::string(error.what()),
                "cannot lock \"" + tmp.path() + "\": \"" + tmp / ".vostc-lock" +
                    "\" is not a plain file of its own (a link, or another name "
                    "of some file); remove it");
    }
    // The planted name must survive the refusal; symlink_status looks at the name itself, not at
    // what a link points to.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(tmp / ".vostc-lock")));
  }
}

TEST(DirectoryLock, WaitSecondsAreWholeNumbers) {
  struct Case {
    std::string_view text;
    std::optional<unsigned> seconds;
  } cases[] = {{"0", 0u},        {"60", 60u},          {"007", 7u},
               {"31536000", 31536000u}, {"31536001", {}}, {"", {}},
               {"-1", {}},       {"+1", {}},           {"1.5", {}},
               {"1s", {}},       {" 1", {}},           {"99999999999999999999", {}}};
  // 31536000 is 365 days in seconds, the largest value accepted. The twenty-digit input is refused
  // by its length before any overflow, and eight digits always fit an unsigned value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_wait_seconds(c.text), c.seconds);
  }
}

}  // namespace
}  // namespace vostc::toolkit
