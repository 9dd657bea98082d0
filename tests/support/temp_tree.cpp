/*
 * Makes, fills and inspects temporary file trees for tests. TempDir creates a unique directory
 * and, when destroyed, reopens every directory beneath it before removing it all. install_tree
 * lays out the launcher and probe through copy_executable. The other functions read, compare,
 * write and list files in such trees.
 */
#include "support/temp_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace vostc::testing {

std::string temp_parent() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

TempDir::TempDir() {
  // mkdtemp overwrites the six X's in place, so tmpl becomes the created path.
  std::string tmpl = temp_parent() + "/vostc-test-XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr)
    throw std::runtime_error("mkdtemp " + tmpl);
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Errors land in ec instead of throwing, since a destructor must not throw; the first error ends
  // the walk.
  for (auto it = fs::recursive_directory_iterator(
           path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinked directories are skipped so permissions outside the tree stay as they are; owner
    // rwx lets remove_all enter and empty directories a test locked.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

void copy_executable(const std::string& from, const std::string& to) {
  fs::create_directories(fs::path(to).parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::permissions(to, fs::perms(0755));
}

std::string install_tree(const std::string& root, bool with_target) {
  std::string launcher = root + "/bin/vostc";
  copy_executable(VOSTC_BINARY, launcher);
  if (with_target) copy_executable(VOSTC_PROBE, root + "/" + kTargetRel);
  return launcher;
}

// Read in place, into one buffer of the file's size: the tests read
// launchers of megabytes thousands of times (under AddressSanitizer, where a
// stream's growing buffer made reading the bulk of a test's time).
std::string read_file(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st;
  std::size_t size = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) size = static_cast<std::size_t>(st.st_size);
  // One byte past the stat size lets the final zero-length read happen without growing: a 10-byte
  // file gets 11 bytes, reads 10, then reads 0. A size of 0 starts at 1 and doubles.
  bytes.resize(size + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

bool file_holds(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char block[65536];
  std::size_t at = 0;
  bool same = true;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Equal only at a clean end of file with every expected byte seen; a read error gives false.
      same = n == 0 && at == bytes.size();
      break;
    }
    const std::size_t got = static_cast<std::size_t>(n);
    // The size test comes first so memcmp never reads past bytes when the file is longer.
    if (got > bytes.size() - at || std::memcmp(block, bytes.data() + at, got) != 0) {
      same = false;
      break;
    }
    at += got;
  }
  ::close(fd);
  return same;
}

void write_file(const std::string& path, const std::string& bytes, int mode) {
  fs::create_directories(fs::path(path).parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // chmod after writing sets the exact mode, whatever the umask gave the new file.
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::vector<std::string> entries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat st = {};
  if (stat(path.c_str(), &st) != 0) return 0;
  // 07777 keeps permission, set-ID and sticky bits and drops the file-type bits.
  return st.st_mode & 07777;
}

}  // namespace vostc::testing
