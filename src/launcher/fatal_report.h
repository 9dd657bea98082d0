// The end of every failing run: one line on standard error, exit status 2.
#pragma once

#include "base/failure.h"

namespace vostc {

// Output is unbuffered (see output.h): every line has reached its
// descriptor by the time write_line returns, so no stream holds bytes to
// flush. Kept as the single place where buffered output would be drained.
void flush_all();

// The at-exit actions of a run: `flush_all`.
void do_at_exit();

// Runs the at-exit actions, writes "Fatal error: exception <failure>" to
// standard error (or the out-of-memory line when rendering it runs out of
// memory) and exits with status 2.
[[noreturn]] void handle_uncaught_exception(const Failure& failure);

}  // namespace vostc
