#include "toolkit/staged_file.h"

#include "system_calls.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "toolkit/signals_held.h"
#include "toolkit/system_host.h"
#include "toolkit/temp_name.h"
#include "toolkit/tool_error.h"

namespace vostc::toolkit {

namespace {

// Names need only differ between runs: creation with O_EXCL and linking
// both refuse a taken name, and a taken name is tried again.
std::uint64_t next_random() {
  static std::uint64_t state = [] {
    timespec t = {};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::uint64_t>(t.tv_nsec) ^
           static_cast<std::uint64_t>(t.tv_sec) << 30 ^
           static_cast<std::uint64_t>(::getpid()) << 12;
  }();
  std::uint64_t z = state += 0x9e3779b97f4a7c15;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

constexpr int kNameTries = 100;

ToolError call_error(const std::string& call) {
  return ToolError(kFailed, call + ": " + std::strerror(errno));
}

}  // namespace

StagedFile::StagedFile(int dir_fd, const std::string& dir_name, bool unnamed)
    : dir_fd_(dir_fd) {
  const std::string call = "open a new file in \"" + dir_name + "\"";
  if (unnamed) {
    fd_ = open_unnamed_file(dir_fd);
    if (fd_ >= 0) {
      unnamed_ = true;
      return;
    }
    if (!unnamed_files_unsupported(errno)) throw call_error(call);
  }
  for (int i = 0; i < kNameTries; ++i) {
    std::string name = temp_name(next_random());
    fd_ = ::openat(dir_fd, name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
      name_ = std::move(name);
      return;
    }
    if (errno != EEXIST) break;
  }
  throw call_error(call);
}

StagedFile::~StagedFile() {
  discard_name();
  if (fd_ >= 0) ::close(fd_);
}

void StagedFile::discard_name() {
  if (name_.empty()) return;
  const int error = errno;
  (void)::unlinkat(dir_fd_, name_.c_str(), 0);
  name_.clear();
  errno = error;
}

bool StagedFile::replace(const std::string& target,
                         const std::function<void(int)>& finish, bool sync) {
  if (unnamed_) {
    finish(fd_);
    if (sync && ::fsync(fd_) != 0) throw call_error("fsync");
    {
      SignalsHeld held;
      int tries = 0;
      for (;;) {
        std::string name = temp_name(next_random());
        if (link_unnamed_file(fd_, dir_fd_, name.c_str()) == 0) {
          name_ = std::move(name);
          break;
        }
        if (errno == EEXIST && ++tries < kNameTries) continue;
        if (unnamed_link_unsupported(errno)) return false;
        throw call_error("linkat");
      }
      close_for_writing();
      rename_over(target);
    }
  } else {
    SignalsHeld held;
    try {
      finish(fd_);
      if (sync && ::fsync(fd_) != 0) throw call_error("fsync");
      close_for_writing();
      rename_over(target);
    } catch (...) {
      // Before the signals held off can end the run with the name still
      // there.
      discard_name();
      throw;
    }
  }
  // The rename is done; syncing the directory only makes it survive a
  // crash sooner, so a failure here changes nothing the user can act on.
  if (sync) (void)::fsync(dir_fd_);
  return true;
}

void StagedFile::close_for_writing() {
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    ToolError error = call_error("close");
    discard_name();
    throw error;
  }
}

void StagedFile::rename_over(const std::string& target) {
  if (::renameat(dir_fd_, name_.c_str(), dir_fd_, target.c_str()) != 0) {
    // Windows replaces no file that is in use, and a launcher is while it
    // runs; an error number alone would not say so.
    ToolError error =
        errno == ETXTBSY
            ? ToolError(kFailed, "it is in use, most likely running, and Windows "
                                 "replaces no file in use; end what runs it, "
                                 "then try again")
            : call_error("rename");
    discard_name();
    throw error;
  }
  name_.clear();
}

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw call_error("write");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

void write_staged(int dir_fd, const std::string& dir_name,
                  const std::string& target, std::string_view bytes,
                  const std::function<void(int)>& finish, bool sync) {
  // An unnamed file first; a named one where the system cannot link an
  // unnamed one in after all.
  for (bool unnamed : {true, false}) {
    StagedFile staged(dir_fd, dir_name, unnamed);
    write_all(staged.fd(), bytes);
    if (staged.replace(target, finish, sync)) return;
  }
}

void remove_leftovers(int dir_fd, std::string_view launcher) {
  remove_leftovers_where(dir_fd, [launcher](std::string_view entry) {
    return is_leftover_name(entry, launcher);
  });
}

void remove_any_leftovers(int dir_fd) {
  remove_leftovers_where(dir_fd, is_any_leftover_name);
}

void remove_leftovers_where(int dir_fd,
                            const std::function<bool(std::string_view)>& left) {
  std::vector<std::string> names;
  if (!directory_names(dir_fd, names)) return;
  std::erase_if(names, [&](const std::string& name) { return !left(name); });
  // Only files of this user's: a directory or link of that name, or a
  // file of another's, is not what a run of this user left.
  for (const std::string& name : names) {
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      (void)::unlinkat(dir_fd, name.c_str(), 0);
  }
}

}  // namespace vostc::toolkit
