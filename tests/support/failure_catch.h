// In the test binary a launcher failure is thrown instead of ending the
// process, so that a test can look at it: `fail` calls the handler this
// header installs, which throws CaughtFailure with the failure rendered.
#pragma once

#include <string>

#include "launcher/failure_text.h"
#include "support/bytes_print.h"

namespace vostc::testing {

struct CaughtFailure {
  FailureKind kind;
  std::string text;  // to_string of the failure
  Failure failure;   // its strings stay in the run's arena
};

// Installs the throwing handler for the whole test binary.
bool install_failure_handler();

}  // namespace vostc::testing
