// The one failure type of vostc-relocate: a message for the user and the
// exit status it ends the run with. main() is its only handler.
#pragma once

#include <stdexcept>
#include <string>

namespace vostc::relocate {

enum ExitStatus : int {
  kFailed = 1,    // the launcher could not be relocated
  kBadUsage = 2,  // the command line or a path on it is wrong
};

class ToolError : public std::runtime_error {
 public:
  ToolError(ExitStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

}  // namespace vostc::relocate
