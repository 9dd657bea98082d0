#include "make/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "make/make_error.h"

namespace vostc::make {

namespace {

// No launcher or manifest comes near this; a larger file is a mistake, read
// whole into memory for nothing.
constexpr off_t kMaxInput = 64 << 20;

[[noreturn]] void fail(const std::string& path, const char* what, int error) {
  throw MakeError(kRefused, path + ": " + what + ": " + std::strerror(error));
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failure to close is seen.
  int close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string read_whole_file(const std::string& path) {
  // Not blocking, so that a FIFO without a writer is refused below rather
  // than waited on; reads of a regular file do not block either way.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) fail(path, "cannot read", errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) fail(path, "cannot read", errno);
  if (!S_ISREG(st.st_mode))
    throw MakeError(kRefused, path + ": cannot read: not a regular file");
  if (st.st_size > kMaxInput)
    throw MakeError(kRefused, path + ": cannot read: larger than 64 MiB, which "
                                     "no launcher or manifest comes near");
  // One read of the size fstat gave, repeated only when it comes back short.
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(path, "cannot read", errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

void write_executable(const std::string& path, std::string_view bytes) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0                ? "/"
                                                      : path.substr(0, slash);
  std::string temp = dir + "/.vostc-make-XXXXXX";
  Descriptor fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) fail(path, "cannot write", errno);
  // fchmod is not subject to the umask, so the launcher gets 0755 exactly.
  if (!write_all(fd.get(), bytes) || ::fchmod(fd.get(), 0755) != 0 ||
      ::fsync(fd.get()) != 0 || fd.close() != 0 ||
      ::rename(temp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail(path, "cannot write", error);
  }
  // The rename itself lasts once the directory is synced; a failure here
  // leaves the launcher in place, so it is not reported.
  Descriptor dir_fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() >= 0) (void)::fsync(dir_fd.get());
}

}  // namespace vostc::make
