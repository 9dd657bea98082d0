// Linux keeps the running executable's path as the link /proc/self/exe;
// the working directory past the 4,095 bytes its own call reports is found
// by walking up.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/arena.h"
#include "base/array.h"
#include "paths/self_location.h"

namespace vostc {

// The kernel writes the path of the file it opened, from its own dentries.
const bool kPlatformExePathIsResolved = true;

bool platform_exe_path(Bytes& path, int& error) {
  // In the arena rather than on the stack, which a launcher keeps small.
  constexpr size_t kSize = 4096;
  char* const buf = arena().allocate_array<char>(kSize);
  ssize_t n = readlink("/proc/self/exe", buf, kSize);
  if (n < 0) {
    error = errno;
    return false;
  }
  if (static_cast<size_t>(n) == kSize) {
    error = ENAMETOOLONG;
    return false;
  }
  buf[n] = '\0';
  // Only the path's bytes stay taken: the next allocation follows them.
  arena().trim(buf, kSize, static_cast<size_t>(n) + 1);
  path = Bytes(buf, static_cast<size_t>(n));
  return true;
}

namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The directory entries of `dir`, read with the system call itself into
// the run's arena (the C library's directory streams take memory of
// their own), passed one by one to `found` until it says stop.
class Entries {
 public:
  Entries() : buf_(static_cast<char*>(arena().allocate(kSize, 8))) {}

  // Calls found(name, inode, type) for each entry but "." and "..", from
  // the first, until it returns true (then true); false at the end, with
  // `error` 0, or where the entries cannot be read, with `error` set.
  template <class F>
  bool find(int dir, F found, int& error) {
    error = 0;
    if (lseek(dir, 0, SEEK_SET) < 0) {
      error = errno;
      return false;
    }
    for (;;) {
      const long n = syscall(SYS_getdents64, dir, buf_, kSize);
      if (n < 0) {
        error = errno;
        return false;
      }
      if (n == 0) return false;
      for (long at = 0; at < n;) {
        // struct linux_dirent64: inode (8 bytes), offset (8), record
        // length (2), type (1), then the NUL-terminated name.
        uint64_t inode;
        unsigned short length;
        memcpy(&inode, buf_ + at, 8);
        memcpy(&length, buf_ + at + 16, 2);
        const unsigned char type = static_cast<unsigned char>(buf_[at + 18]);
        const char* name = buf_ + at + 19;
        at += length;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) continue;
        if (found(name, inode, type)) return true;
      }
    }
  }

 private:
  static constexpr size_t kSize = 32 * 1024;
  char* buf_;
};

// The name in the directory `dir` of the directory `child`, or false.
// Entries whose inode number matches are tried first; where none is the
// one (`child` is a mount point, or the file system numbers its entries
// otherwise than its files), every directory entry is looked at.
bool name_in(int dir, const struct stat& child, bool same_device,
             Entries& entries, Bytes& name, int& error) {
  auto is_child = [&](const char* entry) {
    struct stat st;
    if (fstatat(dir, entry, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(st, child))
      return false;
    name = arena().copy(Bytes(entry));
    return true;
  };
  if (same_device &&
      entries.find(dir,
                   [&](const char* entry, uint64_t inode, unsigned char) {
                     return inode == child.st_ino && is_child(entry);
                   },
                   error))
    return true;
  if (error != 0) return false;
  if (entries.find(dir,
                   [&](const char* entry, uint64_t, unsigned char type) {
                     return (type == DT_DIR || type == DT_UNKNOWN) &&
                            is_child(entry);
                   },
                   error))
    return true;
  if (error == 0) error = ENOENT;
  return false;
}

}  // namespace

bool platform_long_cwd(Bytes& path, int& error) {
  struct stat root, here;
  if (stat("/", &root) != 0) {
    error = errno;
    return false;
  }
  // The directory itself need not be readable, only those above it.
  int dir = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || fstat(dir, &here) != 0) {
    error = errno;
    if (dir >= 0) close(dir);
    return false;
  }
  Entries entries;
  Array<Bytes> names;  // the innermost first
  size_t size = 0;
  bool found = true;
  while (found && !same_file(here, root)) {
    const int up = openat(dir, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(dir);
    dir = up;
    struct stat above;
    if (up < 0 || fstat(up, &above) != 0) {
      error = errno;
      found = false;
      break;
    }
    // A root that is not the process's: the directory lies outside it.
    if (same_file(above, here)) {
      error = ENOENT;
      found = false;
      break;
    }
    Bytes name;
    found = name_in(up, here, above.st_dev == here.st_dev, entries, name, error);
    names.push_back(name);
    size += 1 + name.size();
    here = above;
  }
  if (dir >= 0) close(dir);
  if (!found) return false;
  if (names.empty()) {
    path = "/";
    return true;
  }
  Text text(size);
  for (size_t i = names.size(); i > 0; --i) {
    text += '/';
    text += names[i - 1];
  }
  path = text.finish();
  return true;
}

}  // namespace vostc
