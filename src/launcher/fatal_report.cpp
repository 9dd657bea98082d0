#include "launcher/fatal_report.h"
#include "launcher/failure_text.h"

#include <stdlib.h>
#include <unistd.h>

#include "base/array.h"
#include "launcher/output.h"

namespace vostc {

namespace {

// Set while the report is being made: a failure then can only be memory
// running out while the line is rendered.
bool reporting = false;

}  // namespace

void handle_uncaught_exception(const Failure& failure) {
  if (reporting) {
    write_ignoring_errors(
        STDERR_FILENO,
        "Fatal error: out of memory in uncaught exception handler\n");
    _exit(2);
  }
  reporting = true;
  Text line(64);
  line += "Fatal error: exception ";
  line += to_string(failure);
  line += '\n';
  write_ignoring_errors(STDERR_FILENO, line.view());
  exit(2);
}

}  // namespace vostc
