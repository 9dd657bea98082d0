// What the tools need of the system they run on beyond its POSIX calls,
// one unit per kind of system (system_host_posix.cpp,
// system_host_windows.cpp), chosen by the build; the POSIX calls
// themselves come from "system_calls.h".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "paths/path_text.h"

namespace vostc::toolkit {

// The kind of system the tools run on: the rules of the paths they are
// given and of the paths a launcher made for this system uses.
extern const HostKind kToolHost;

// The names in the directory open at `dir_fd`, "." and ".." left out, in
// the order the system lists them; false with errno set when it cannot be
// read. On Windows the names are UTF-8, whatever the code page.
bool directory_names(int dir_fd, std::vector<std::string>& names);

// The arguments after argument 0, as bytes: on Windows the command line's
// UTF-16 as UTF-8, so that any file name passes.
std::vector<std::string> tool_arguments(int argc, char** argv);

// Sets up the process before a tool's command runs: the standard
// descriptors held open, a write past the size limit an error rather than
// a kill, output bytes written as they are.
void prepare_tool_process();

}  // namespace vostc::toolkit
