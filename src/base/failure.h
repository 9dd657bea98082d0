// The ways a run fails, and the one call that ends it.
//
// Code at every level hands a failure that it does not absorb to `fail`,
// which passes it to the handler the program installed: the launcher's
// fatal report (one line on standard error, exit status 2), or a test's
// handler that throws. Nothing returns from it.
#pragma once

#include "base/bytes.h"

namespace vostc {

enum class FailureKind {
  Unix_error,        // a system call failed: error number, call, argument
  Sys_error,         // a system error: its message, or its error number
  Sys_blocked_io,    // a write would have blocked
  Invalid_argument,  // a misuse detected by the launcher itself
  Out_of_memory,     // an allocation could not be satisfied
};

// The strings a failure names stay where they are: the process ends in the
// report, so they outlive it.
struct Failure {
  FailureKind kind;
  int error;        // Unix_error, and a Sys_error told by its number
  Bytes call;       // Unix_error only
  Bytes argument;   // Unix_error only
  Bytes message;    // Sys_error and Invalid_argument only
  // `error` is the system's own code (Windows), which has no errno
  // counterpart and must not pass for the errno value that shares it.
  bool own_code = false;

  static Failure unix_error(int errnum, Bytes call, Bytes argument);
  static Failure sys_error(Bytes message);
  // The system's text for `errnum` stands for the message (see the report).
  static Failure sys_error_of_errno(int errnum);
  static Failure sys_blocked_io();
  static Failure invalid_argument(Bytes message);
  static Failure out_of_memory();
};

// What ends a run with a failure. It must not return: it exits, or throws.
using FailureHandler = void (*)(const Failure&);

// Installed by the program before anything can fail (the launcher's run
// installs its fatal report). Where none is, a failure traps (SIGILL).
extern FailureHandler failure_handler;

// Ends the run with `failure` through the handler.
[[noreturn]] void fail(const Failure& failure);

// Raises the Unix_error for the errno that a failed `call` on `argument` left.
[[noreturn]] void uerror(Bytes call, Bytes argument);

}  // namespace vostc
