// Reading a whole file that no sane input makes large, with the cap
// checked while reading: a file that grows past it, or lies about its
// size, is refused before more than the cap is in memory.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "toolkit/tool_error.h"
#include "toolkit/unique_fd.h"

namespace vostc::toolkit {

// No launcher comes near this size (a static one is under 1 MiB), so a
// larger file is refused as one before it is read.
inline constexpr std::size_t kMaxLauncherSize = 64 << 20;

// The bytes from `fd` to its end into `bytes`, whose memory it reuses
// (many launchers read one after another then cost one allocation); false
// once they would exceed `limit`. `expected` (the size fstat gave) is only
// reserved ahead. Throws ToolError "read: REASON" when a read fails.
bool read_capped_into(int fd, std::size_t limit, std::size_t expected,
                      std::string& bytes);

// Why read_file did not read a file; what() is the reason alone
// ("not a regular file", strerror's text, "read: REASON"), for the tool
// to put its name and its own words around.
class FileReadError : public ToolError {
 public:
  enum Kind {
    kCannot,      // a call failed
    kNotRegular,  // a directory, FIFO, device, socket (or link, unfollowed)
    kTooLarge,    // larger than the limit before it was opened (`size`)
    kGrew,        // grew past the limit while it was read
  };
  FileReadError(Kind kind, const std::string& reason, std::uint64_t size = 0)
      : ToolError(kFailed, reason), kind_(kind), size_(size) {}
  Kind kind() const { return kind_; }
  std::uint64_t size() const { return size_; }

 private:
  Kind kind_;
  std::uint64_t size_;
};

// A file read_file read: still open, for what else the caller takes of it.
struct ReadFile {
  UniqueFd fd;
  struct stat st;  // as fstat gave it once open
};

// Reads the regular file `entry` of the directory open at `at` (AT_FDCWD,
// and a path, for none) whole into `bytes`, whose memory it reuses, without
// moving its access time where the system allows. It looks before it opens
// (opening a FIFO waits for a writer, and opening a device may do
// something), and again once open, as the file may have been swapped
// meanwhile; with `follow_link` false a symbolic link at `entry` counts as
// not a regular file. Refuses a file larger than `limit` before reading it.
// Throws FileReadError.
ReadFile read_file(int at, const std::string& entry, std::size_t limit,
                   bool follow_link, std::string& bytes);

}  // namespace vostc::toolkit
