/*
 * Builds each kind of Failure with only the fields its kind uses set and the rest left empty, then
 * ends the run by passing it to the installed handler, trapping when there is none or it returns.
 */
#include "base/failure.h"

#include <errno.h>
#include <stdlib.h>

namespace vostc {

FailureHandler failure_handler = nullptr;

Failure Failure::unix_error(int errnum, Bytes call, Bytes argument) {
  return {FailureKind::Unix_error, errnum, call, argument, {}};
}

Failure Failure::sys_error(Bytes message) {
  return {FailureKind::Sys_error, 0, {}, {}, message};
}

Failure Failure::sys_error_of_errno(int errnum) {
  return {FailureKind::Sys_error, errnum, {}, {}, {}};
}

Failure Failure::sys_blocked_io() {
  return {FailureKind::Sys_blocked_io, 0, {}, {}, {}};
}

Failure Failure::invalid_argument(Bytes message) {
  return {FailureKind::Invalid_argument, 0, {}, {}, message};
}

Failure Failure::out_of_memory() {
  return {FailureKind::Out_of_memory, 0, {}, {}, {}};
}

void fail(const Failure& failure) {
  if (failure_handler != nullptr) failure_handler(failure);
  // A handler that returned, or none: nothing can report it.
  __builtin_trap();
}

void uerror(Bytes call, Bytes argument) {
  // errno is read only here, so this must follow the failing call before any other call can change
  // errno.
  fail(Failure::unix_error(errno, call, argument));
}

}  // namespace vostc
