// vostc-make as main() runs it.
#pragma once

#include <string_view>
#include <vector>

namespace vostc::make {

// Runs vostc-make with the arguments after argument 0: writes the launcher,
// or one error line "vostc-make: ..." on standard error and nothing else.
// Returns the exit status.
int run_make(const std::vector<std::string_view>& args);

}  // namespace vostc::make
