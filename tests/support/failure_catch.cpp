#include "support/failure_catch.h"

namespace vostc::testing {

namespace {

void throw_failure(const Failure& f) {
  throw CaughtFailure{f.kind, str(to_string(f)), f};
}

// Every test sees failures as exceptions, whichever file it is in.
const bool installed = install_failure_handler();

}  // namespace

bool install_failure_handler() {
  failure_handler = throw_failure;
  return true;
}

}  // namespace vostc::testing
