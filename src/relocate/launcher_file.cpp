#include "relocate/launcher_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "relocate/tool_error.h"

namespace vostc::relocate {

namespace {

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

ToolError system_error(const std::string& what, const std::string& name) {
  return ToolError(kFailed, what + " " + quoted(name) + ": " +
                                std::strerror(errno));
}

std::string directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A file descriptor closed, and a temporary file removed, unless the
// replacement went through.
class TempFile {
 public:
  explicit TempFile(std::string path_template) : path_(std::move(path_template)) {
    fd_ = mkstemp(path_.data());
    created_ = fd_ >= 0;
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool created() const { return created_; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }
  void commit() { committed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool created_ = false;
  bool committed_ = false;
};

// Names the launcher and the call that failed, since the temporary file the
// call worked on is gone by the time the user reads the message.
ToolError replace_error(const std::string& call, const std::string& name) {
  return ToolError(kFailed, "cannot replace " + quoted(name) + ": " + call +
                                ": " + std::strerror(errno));
}

void write_all(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw replace_error("write", name);
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

LauncherFile read_launcher_file(const std::string& name) {
  LauncherFile file;
  file.name = name;
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved) == nullptr)
    throw system_error("cannot read", name);
  file.path = resolved;
  int fd = ::open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw system_error("cannot read", name);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ToolError error = system_error("cannot read", name);
    ::close(fd);
    throw error;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw ToolError(kFailed, "cannot read " + quoted(name) +
                                 ": not a regular file");
  }
  file.mode = st.st_mode & 07777;
  file.owner = st.st_uid;
  file.group = st.st_gid;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ToolError error = system_error("cannot read", name);
      ::close(fd);
      throw error;
    }
    file.bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return file;
}

void replace_launcher_file(const LauncherFile& file, std::string_view bytes) {
  const std::string dir = directory_of(file.path);
  const std::string base = file.path.substr(file.path.rfind('/') + 1);
  TempFile temp(dir + "/." + base + ".relocate-XXXXXX");
  if (!temp.created())
    throw replace_error("mkstemp in " + quoted(dir), file.name);
  // The owner first: changing it may clear set-ID bits that fchmod restores.
  // Only root may give a file away, and a launcher that keeps our own owner
  // is no worse than one a packager copies, so a refusal is not an error.
  struct stat st;
  if (::fstat(temp.fd(), &st) == 0 &&
      (st.st_uid != file.owner || st.st_gid != file.group))
    (void)!::fchown(temp.fd(), file.owner, file.group);
  if (::fchmod(temp.fd(), file.mode) != 0)
    throw replace_error("fchmod", file.name);
  write_all(temp.fd(), bytes, file.name);
  if (::fsync(temp.fd()) != 0) throw replace_error("fsync", file.name);
  if (temp.close() != 0) throw replace_error("close", file.name);
  if (::rename(temp.path().c_str(), file.path.c_str()) != 0)
    throw replace_error("rename", file.name);
  temp.commit();
  // The rename is done; syncing the directory only makes it survive a
  // crash sooner, so a failure here changes nothing the user can act on.
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    (void)::fsync(dir_fd);
    ::close(dir_fd);
  }
}

}  // namespace vostc::relocate
