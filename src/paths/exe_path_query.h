// The running executable's path from a query shaped as macOS's
// _NSGetExecutablePath: it fills a buffer of the size it is given and
// returns 0, or, when the path does not fit, stores the size it needs and
// returns non-zero. Kept apart from the system call so that its retry is
// tested on every host.
#pragma once

#include <stdint.h>

#include "base/bytes.h"

namespace vostc {

using ExePathQuery = int (*)(char* buffer, uint32_t* size);

// Asks `query` with a first buffer of 256 bytes and, when that is too
// small, once more with the size it reported. The path is copied into the
// run's arena. False, with `error` ENOENT, when the second answer fails too.
bool exe_path_from_query(ExePathQuery query, Bytes& path, int& error);

}  // namespace vostc
