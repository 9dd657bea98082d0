/*
 * Reads whole files under a size cap. read_file stats the entry, refuses anything that is not a
 * regular file within the cap, opens it, stats the open descriptor and checks it again, then hands
 * it to read_capped_into, which holds the cap against the bytes actually read. Every failure
 * leaves read_file as a FileReadError of one kind.
 */
#include "toolkit/capped_read.h"

#include "system_calls.h"

#include <cerrno>
#include <cstring>

#include "toolkit/quiet_open.h"

namespace vostc::toolkit {

bool read_capped_into(int fd, std::size_t limit, std::size_t expected,
                      std::string& bytes) {
  bytes.clear();
  // Reserves no more than the limit, so a size from fstat that lies cannot make it allocate past
  // the cap.
  bytes.reserve(expected < limit ? expected : limit);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw ToolError(kFailed, std::string("read: ") + std::strerror(errno));
    if (n == 0) return true;
    // bytes.size() never exceeds limit, so the subtraction cannot wrap. With limit 5 and 3 bytes
    // held, a 3-byte read is refused before anything is appended.
    if (static_cast<std::size_t>(n) > limit - bytes.size()) return false;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

namespace {

// Reads errno at the moment it is called, so it must come straight after the failing call.
FileReadError cannot() {
  return FileReadError(FileReadError::kCannot, std::strerror(errno));
}

// Whether `st` is a file read_file takes.
void check(const struct stat& st, std::size_t limit) {
  if (!S_ISREG(st.st_mode))
    throw FileReadError(FileReadError::kNotRegular, "not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > limit)
    throw FileReadError(FileReadError::kTooLarge, "larger than the limit",
                        static_cast<std::uint64_t>(st.st_size));
}

}  // namespace

ReadFile read_file(int at, const std::string& entry, std::size_t limit,
                   bool follow_link, std::string& bytes) {
  ReadFile file;
  if (::fstatat(at, entry.c_str(), &file.st, follow_link ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
    throw cannot();
  check(file.st, limit);
  // O_NONBLOCK keeps the open from waiting if a FIFO took the entry's place after fstatat.
  file.fd = UniqueFd(open_quietly(at, entry.c_str(),
                                  O_RDONLY | O_NONBLOCK | (follow_link ? 0 : O_NOFOLLOW)));
  if (file.fd.get() < 0) throw cannot();
  if (::fstat(file.fd.get(), &file.st) != 0) throw cannot();
  // This second check applies to the file actually opened, which may not be the one fstatat saw.
  check(file.st, limit);
  bool whole;
  try {
    whole = read_capped_into(file.fd.get(), limit,
                             static_cast<std::size_t>(file.st.st_size), bytes);
  } catch (const ToolError& error) {
    // A failed read becomes kCannot, so callers catch a single exception type.
    throw FileReadError(FileReadError::kCannot, error.what());
  }
  if (!whole) throw FileReadError(FileReadError::kGrew, "grew past the limit");
  return file;
}

}  // namespace vostc::toolkit
