// The launcher's failure kinds, their one-line text form, and the one way
// a run fails.
//
// Every failure that is not absorbed on the way is handed to `fail`,
// which prints "Fatal error: exception <to_string(failure)>" on standard
// error and exits with status 2. Nothing returns from it.
#pragma once

#include <stddef.h>

#include "base/bytes.h"

namespace vostc {

enum class FailureKind {
  Unix_error,        // a system call failed: code, call name, argument
  Sys_error,         // a system error with its message text
  Sys_blocked_io,    // a write would have blocked
  Invalid_argument,  // a misuse detected by the launcher itself
  Out_of_memory,     // an allocation could not be satisfied
};

// A system error number as the report names it: one of the entries of
// `error_table`, or the unlisted code that keeps the raw number.
struct ErrorCode {
  int index = -1;  // position in error_table, -1 for the unlisted code
  int number = 0;  // the errno value (after ENOTSUP folding)
};

struct ErrorName {
  Bytes name;
  int number;
};

inline constexpr size_t kErrorTableSize = 68;
extern const ErrorName error_table[kErrorTableSize];

// The strings a failure names stay where they are: the process ends in the
// report, so they outlive it.
struct Failure {
  FailureKind kind;
  ErrorCode code;   // Unix_error only
  Bytes call;       // Unix_error only
  Bytes argument;   // Unix_error only
  Bytes message;    // Sys_error and Invalid_argument only

  static Failure unix_error(int errnum, Bytes call, Bytes argument);
  static Failure sys_error(Bytes message);
  static Failure sys_error_of_errno(int errnum);  // message from strerror
  static Failure sys_blocked_io();
  static Failure invalid_argument(Bytes message);
  static Failure out_of_memory();
};

// ENOTSUP folds into EOPNOTSUPP where the two differ; then the first table
// entry with that number wins (so EAGAIN, never EWOULDBLOCK).
ErrorCode unix_error_of_code(int number);

// "abc" => abc, a"b => a\"b, a\b => a\\b, newline => \n, 0xC3 => \195.
// The result lives in the run's arena.
Bytes escaped(Bytes s);

// Unix.Unix_error(Unix.ENOENT, "execve", "/x"), Sys_error("No such file"),
// Sys_blocked_io, Invalid_argument("index out of bounds"), Out of memory.
// The result lives in the run's arena.
Bytes to_string(const Failure& f);

// Ends the run with `failure`: the fatal report (see fatal_report.h), or
// first the test handler where one is set.
[[noreturn]] void fail(const Failure& failure);

// Raises the Unix_error for the errno that a failed `call` on `argument` left.
[[noreturn]] void uerror(Bytes call, Bytes argument);

// Tests see failures through a handler of their own, which must not
// return (it throws, or ends the process). Null: the fatal report.
using FailureHandler = void (*)(const Failure&);
extern FailureHandler failure_handler;

}  // namespace vostc
