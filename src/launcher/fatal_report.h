// The end of every failing run: one line on standard error, exit status 2.
#pragma once

#include "base/failure.h"

namespace vostc {

// Output is unbuffered (see output.h): every line has reached its
// descriptor by the time write_line returns, so nothing is flushed first.
// Writes "Fatal error: exception <failure>" to
// standard error (or the out-of-memory line when rendering it runs out of
// memory) and exits with status 2.
[[noreturn]] void handle_uncaught_exception(const Failure& failure);

}  // namespace vostc
