// The one failure type of vostc-make: a message for the user and the exit
// status it ends the run with. run_make() is its only handler.
#pragma once

#include <stdexcept>
#include <string>

namespace vostc::make {

enum ExitStatus : int {
  kRefused = 1,   // the manifest, the launcher or the output was refused
  kBadUsage = 2,  // the command line is wrong
};

class MakeError : public std::runtime_error {
 public:
  MakeError(ExitStatus status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

}  // namespace vostc::make
