// Windows error codes under the names the fatal report uses for system
// errors, so that a failure reads the same on every platform.
#pragma once

#include <stdint.h>

#include "base/bytes.h"
#include "base/failure.h"

namespace vostc {

// The C library's errno value for a Windows error code (2, file not found
// => ENOENT; 5 => EACCES; 193, bad executable format => ENOEXEC; 206 =>
// ENAMETOOLONG), or -1 for a code with no such counterpart.
int errno_of_windows_error(uint32_t code);

// Unix_error(name, call, argument) for a listed code; any other keeps its
// own number as the unlisted code (EUNKNOWNERR 1234).
Failure windows_failure(uint32_t code, Bytes call, Bytes argument);

}  // namespace vostc
