// The one main() of both tools, around their commands: the standard
// descriptors held open, a file too large an EFBIG error rather than a
// kill, memory running out one line and exit status 1, and standard output
// flushed and checked before the run counts as a success.
#pragma once

#include <string_view>
#include <vector>

namespace vostc::toolkit {

using Command = int (*)(const std::vector<std::string_view>& args);

// Runs `command` on the arguments after argument 0; returns the exit
// status. `tool` names the tool in its messages.
int guarded_main(const char* tool, int argc, char** argv, Command command);

}  // namespace vostc::toolkit
