// The launcher's failure kinds and their one-line text form.
//
// Every failure that is not absorbed on the way travels as a `Failure`
// exception to the single handler around main(), which prints
// "Fatal error: exception <to_string(failure)>" and exits with status 2.
#pragma once

#include <array>
#include <string>
#include <string_view>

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
  std::string_view name;
  int number;
};

extern const std::array<ErrorName, 68> error_table;

struct Failure {
  FailureKind kind;
  ErrorCode code;       // Unix_error only
  std::string call;     // Unix_error only
  std::string argument; // Unix_error only
  std::string message;  // Sys_error and Invalid_argument only

  static Failure unix_error(int errnum, std::string_view call,
                            std::string_view argument);
  static Failure sys_error(std::string_view message);
  static Failure sys_error_of_errno(int errnum);  // message from strerror
  static Failure sys_blocked_io();
  static Failure invalid_argument(std::string_view message);
  static Failure out_of_memory();
};

// ENOTSUP folds into EOPNOTSUPP where the two differ; then the first table
// entry with that number wins (so EAGAIN, never EWOULDBLOCK).
ErrorCode unix_error_of_code(int number);

// "abc" => abc, a"b => a\"b, a\b => a\\b, newline => \n, 0xC3 => \195.
std::string escaped(std::string_view s);

// Unix.Unix_error(Unix.ENOENT, "execve", "/x"), Sys_error("No such file"),
// Sys_blocked_io, Invalid_argument("index out of bounds"), Out of memory.
std::string to_string(const Failure& f);

// Raises the Unix_error for the errno that a failed `call` on `argument` left.
[[noreturn]] void uerror(std::string_view call, std::string_view argument);

}  // namespace vostc
