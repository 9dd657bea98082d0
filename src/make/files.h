// The system calls of vostc-make: one read of each input, one atomic write
// of the output.
#pragma once

#include <string>
#include <string_view>

namespace vostc::make {

// The whole of the regular file at `path`. Throws MakeError (refused)
// "PATH: cannot read: REASON".
std::string read_whole_file(const std::string& path);

// Puts `bytes` at `path` as an executable of mode 0755 in one step: they
// are written to a new file in the same directory, synced and renamed over
// `path`, so that no name ever shows a partial launcher. On failure the
// new file is removed and `path` is left as it was; throws MakeError
// (refused) "PATH: cannot write: REASON".
void write_executable(const std::string& path, std::string_view bytes);

}  // namespace vostc::make
