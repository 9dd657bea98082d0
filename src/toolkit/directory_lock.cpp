#include "toolkit/directory_lock.h"

#include "system_calls.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "toolkit/path_split.h"
#include "toolkit/signals_held.h"
#include "toolkit/tool_error.h"

namespace vostc::toolkit {

namespace {

const std::string kName(kLockName);

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

std::int64_t now_ns() {
  timespec t = {};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void sleep_ns(std::int64_t ns) {
  timespec t = {static_cast<time_t>(ns / 1'000'000'000),
                static_cast<long>(ns % 1'000'000'000)};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

class Locker {
 public:
  Locker(int dir_fd, const std::string& dir_name)
      : dir_fd_(dir_fd),
        dir_name_(dir_name),
        path_(dir_name) {
    if (last_separator(path_) + 1 != path_.size()) path_ += dir_sep_char(kToolHost);
    path_ += kName;
  }

  ToolError failed(const std::string& what) const {
    return ToolError(kFailed, "cannot lock " + quoted(dir_name_) + ": " + what);
  }
  ToolError call_failed(const std::string& call) const {
    return failed(call + " " + quoted(path_) + ": " + std::strerror(errno));
  }
  ToolError not_plain() const {
    return failed(quoted(path_) + " is not a plain file of its own (a link, "
                  "or another name of some file); remove it");
  }
  const std::string& path() const { return path_; }

  // The lock file open for writing, made with the directory's write
  // permissions when it is not there; -1 when it went meanwhile.
  int open() const {
    struct stat dir;
    if (::fstat(dir_fd_, &dir) != 0) throw call_failed("look at the directory of");
    const mode_t mode = 0600 | (dir.st_mode & S_IWGRP ? 0060 : 0) |
                        (dir.st_mode & S_IWOTH ? 0006 : 0);
    int fd = ::openat(dir_fd_, kName.c_str(),
                      O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      // The directory's group, where its writers are, and the mode exactly,
      // whatever the umask; a group this user is not in stays its own.
      (void)::fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
      if (::fchmod(fd, mode) != 0) {
        const ToolError error = call_failed("fchmod");
        ::close(fd);
        throw error;
      }
      return fd;
    }
    if (errno != EEXIST) throw call_failed("create");
    // Look before opening: opening a FIFO waits, and opening a device may
    // do something.
    struct stat st;
    if (::fstatat(dir_fd_, kName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return -1;
      throw call_failed("look at");
    }
    if (!S_ISREG(st.st_mode)) throw not_plain();
    fd = ::openat(dir_fd_, kName.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ENOENT) throw call_failed("open");
    return fd;
  }

  // Whether the file open at `fd`, now locked, is still the one of that
  // name: the run before may have removed it as it let go.
  bool still_named(int fd) const {
    struct stat held, named;
    if (::fstat(fd, &held) != 0) throw call_failed("look at");
    if (!S_ISREG(held.st_mode) || held.st_nlink > 1) throw not_plain();
    if (::fstatat(dir_fd_, kName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return false;
      throw call_failed("look at");
    }
    return named.st_dev == held.st_dev && named.st_ino == held.st_ino;
  }

 private:
  int dir_fd_;
  const std::string& dir_name_;
  std::string path_;
};

// A run ended by a signal while it holds the lock removes the lock file
// first, as letting go does, so that a killed run leaves nothing behind.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM};
struct sigaction previous[std::size(kEndingSignals)];
volatile sig_atomic_t held_dir_fd = -1;  // the directory whose lock file is ours

void remove_and_end(int signal) {
  if (held_dir_fd >= 0) (void)::unlinkat(held_dir_fd, kLockName.data(), 0);
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered, by default, once the handler returns
}

// Called with every signal held off, so that no handler runs half armed.
void arm(int dir_fd) {
  struct sigaction action = {};
  action.sa_handler = remove_and_end;
  sigfillset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    ::sigaction(kEndingSignals[i], &action, &previous[i]);
  held_dir_fd = dir_fd;
}

void disarm() {
  held_dir_fd = -1;
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    ::sigaction(kEndingSignals[i], &previous[i], nullptr);
}

}  // namespace

DirectoryLock::DirectoryLock(int dir_fd, const std::string& dir_name,
                             const LockWait& wait)
    : dir_fd_(dir_fd) {
  const Locker locker(dir_fd, dir_name);
  const std::int64_t deadline =
      now_ns() + static_cast<std::int64_t>(wait.seconds) * 1'000'000'000;
  const std::string seconds = std::to_string(wait.seconds) + " s";
  const auto gave_up = [&] {
    return ToolError(kFailed, "gave up after " + seconds + " waiting for " +
                                  quoted(locker.path()) +
                                  ", locked by another run; try again, or give "
                                  "--wait SECONDS");
  };
  bool said = false;
  int fd = -1;
  // One try: signals held off from making the file to arming the handler
  // that removes it, so that a kill in between leaves no file behind.
  // Returns whether the lock is taken; fd is then fd_.
  const auto try_lock = [&]() -> bool {
    const SignalsHeld held;
    if (fd < 0) {
      fd = locker.open();
      if (fd < 0) return false;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return false;
      const ToolError error = locker.call_failed("flock");
      ::close(std::exchange(fd, -1));
      throw error;
    }
    bool named;
    try {
      named = locker.still_named(fd);
    } catch (...) {
      ::close(std::exchange(fd, -1));
      throw;
    }
    if (!named) {
      // The run before removed it as it let go: make or open it anew.
      ::close(std::exchange(fd, -1));
      return false;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid()) {
      owned_ = true;
      arm(dir_fd);
    }
    fd_ = std::exchange(fd, -1);
    return true;
  };
  std::int64_t pause = 1'000'000;  // grows to 50 ms
  while (!try_lock()) {
    const std::int64_t left = deadline - now_ns();
    if (left <= 0) {
      if (fd >= 0) ::close(fd);
      throw gave_up();
    }
    if (fd < 0) continue;  // the file changed name: try again at once
    if (!said && wait.waiting)
      wait.waiting(quoted(locker.path()) + " is locked by another run; waiting up to " +
                   seconds + " (--wait SECONDS)");
    said = true;
    sleep_ns(pause < left ? pause : left);
    if (pause < 50'000'000) pause *= 2;
  }
}

DirectoryLock::~DirectoryLock() { release(); }

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : dir_fd_(other.dir_fd_),
      fd_(std::exchange(other.fd_, -1)),
      owned_(std::exchange(other.owned_, false)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    release();
    dir_fd_ = other.dir_fd_;
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::exchange(other.owned_, false);
  }
  return *this;
}

void DirectoryLock::release() {
  if (fd_ < 0) return;
  // Removed while still held, so that a run waiting on this file finds it
  // gone and makes a new one; another user's file stays theirs. Signals
  // wait until the handler is gone, or it could remove the next run's file.
  const SignalsHeld held;
  if (owned_) {
    (void)::unlinkat(dir_fd_, kName.c_str(), 0);
    disarm();
  }
  ::close(fd_);
  fd_ = -1;
  owned_ = false;
}

std::optional<unsigned> parse_wait_seconds(std::string_view text) {
  constexpr unsigned kYear = 365 * 24 * 3600;
  if (text.empty() || text.size() > 8) return std::nullopt;
  unsigned seconds = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    seconds = seconds * 10 + static_cast<unsigned>(c - '0');
  }
  if (seconds > kYear) return std::nullopt;
  return seconds;
}

}  // namespace vostc::toolkit
