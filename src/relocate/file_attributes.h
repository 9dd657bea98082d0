// What a relocation keeps of a launcher's file besides its bytes: owner,
// group, mode with its set-ID bits, and extended attributes (file
// capabilities, access control lists, security labels).
#pragma once

#include "system_calls.h"

#include <string>
#include <utility>
#include <vector>

namespace vostc::relocate {

struct FileAttributes {
  mode_t mode = 0;  // permission bits, set-ID and sticky bits included
  uid_t owner = 0;
  gid_t group = 0;
  std::vector<std::pair<std::string, std::string>> xattrs;  // name, value
};

// The attributes of the file open at `fd`, whose status is `st`. Throws
// ToolError when its extended attributes cannot be read.
FileAttributes read_attributes(int fd, const struct stat& st);

// Gives the file open at `fd` exactly `want`, in the one order that keeps
// them all: owner and group first (changing them clears set-ID bits and
// capabilities), then extended attributes, then the mode. Call it after the
// last write, which clears them too. Throws ToolError saying what cannot be
// kept, as when a user other than root would give the file away.
void apply_attributes(int fd, const FileAttributes& want);

}  // namespace vostc::relocate
