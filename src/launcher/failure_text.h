// The text form of a failure, as the fatal report prints it: the error
// names of `error_table`, quoting and escaping, and the message of a
// Sys_error told by its number.
#pragma once

#include <stddef.h>

#include "base/bytes.h"
#include "base/failure.h"

namespace vostc {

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

// ENOTSUP folds into EOPNOTSUPP where the two differ; then the first table
// entry with that number wins (so EAGAIN, never EWOULDBLOCK).
ErrorCode unix_error_of_code(int number);

// "abc" => abc, a"b => a\"b, a\b => a\\b, newline => \n, 0xC3 => \195.
// The result lives in the run's arena.
Bytes escaped(Bytes s);

// The system's text for `errnum`, worded the same whichever C library the
// launcher is linked with for the errors a run can meet reading its
// directory and writing its lines.
Bytes error_message(int errnum);

// Unix.Unix_error(Unix.ENOENT, "execve", "/x"), Sys_error("No such file"),
// Sys_blocked_io, Invalid_argument("index out of bounds"), Out of memory.
// The result lives in the run's arena.
Bytes to_string(const Failure& f);

}  // namespace vostc
