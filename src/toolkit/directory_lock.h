// The lock that every run of either tool holds on a directory while it
// replaces files there, so that runs in one directory never overlap and
// each sees what the one before it wrote.
//
// The lock is a file, DIR/.vostc-lock, that only those who may write the
// directory can open: created with the directory's write permissions
// (0600 in a 0755 directory, 0660 in a 0775 one) and removed again when the
// lock is let go. A lock on the directory itself would let anyone who can
// read it hold up root's runs; a lock on the launcher's file would not
// stop the next run, which finds the new file the last one renamed in.
//
// A run that finds the lock held says so on standard error, with the file
// it waits for, and gives up after the seconds it was told (--wait). A run
// ended by a signal while it holds the lock removes the file first (one
// process holds at most one lock at a time).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vostc::toolkit {

inline constexpr std::string_view kLockName = ".vostc-lock";
inline constexpr unsigned kDefaultWaitSeconds = 60;

struct LockWait {
  unsigned seconds = kDefaultWaitSeconds;
  // Told once, with a sentence for standard error, when the run starts to
  // wait.
  std::function<void(const std::string&)> waiting;
};

class DirectoryLock {
 public:
  DirectoryLock() = default;
  // Takes the lock of the directory open at `dir_fd`, named `dir_name` in
  // messages. Throws ToolError when the lock file cannot be made or
  // opened, is not a plain file of its own (a link, another name of some
  // file), or stays held longer than `wait` allows.
  DirectoryLock(int dir_fd, const std::string& dir_name, const LockWait& wait);
  ~DirectoryLock();
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

 private:
  void release();

  int dir_fd_ = -1;
  int fd_ = -1;
  bool owned_ = false;  // the lock file is this user's, to remove
};

// The number of seconds SECONDS of --wait gives, or nothing when it is not
// a whole number of seconds (digits only, at most a year).
//   "0" => 0, "90" => 90, "" => none, "-1" => none, "1.5" => none
std::optional<unsigned> parse_wait_seconds(std::string_view text);

}  // namespace vostc::toolkit
