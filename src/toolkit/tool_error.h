// The one failure type of both tools: a message for the user and the exit
// status it ends the run with, one meaning each.
#pragma once

#include <stdexcept>
#include <string>

namespace vostc::toolkit {

enum ExitStatus : int {
  kFailed = 1,    // a file was refused, or could not be read or written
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

}  // namespace vostc::toolkit
