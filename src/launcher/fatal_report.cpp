#include "launcher/fatal_report.h"

#include <unistd.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

#include "launcher/output.h"

namespace vostc {

void flush_all() {}

void do_at_exit() { flush_all(); }

void handle_uncaught_exception(const Failure& failure) {
  try {
    do_at_exit();
  } catch (...) {
    // A failure of the at-exit actions ends them; the report still goes out.
  }
  try {
    std::string line = "Fatal error: exception ";
    line += to_string(failure);
    line += '\n';
    write_ignoring_errors(STDERR_FILENO, line);
  } catch (const std::bad_alloc&) {
    write_ignoring_errors(
        STDERR_FILENO,
        "Fatal error: out of memory in uncaught exception handler\n");
  } catch (const std::length_error&) {
    write_ignoring_errors(
        STDERR_FILENO,
        "Fatal error: out of memory in uncaught exception handler\n");
  }
  std::exit(2);
}

}  // namespace vostc
