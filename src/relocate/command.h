// The vostc-relocate command from arguments to exit status.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "relocate/relocation.h"

namespace vostc::relocate {

// Runs the command on the arguments after argument 0, prints its reports
// on standard output and its errors on standard error, and returns the
// exit status.
int run_command(const std::vector<std::string_view>& args);

// The report of a dry run: a summary line, then one line per slot with
// where it is, its current text and its new text.
std::string dry_run_report(std::string_view launcher, std::string_view store,
                           const RelocationPlan& plan);

}  // namespace vostc::relocate
