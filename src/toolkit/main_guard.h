// The one main() of both tools, around their commands: the standard
// descriptors held open, a file too large an EFBIG error rather than a
// kill, memory running out one line and exit status 1, and standard output
// flushed and checked before the run counts as a success.
#pragma once

#include <cstdio>
#include <string_view>
#include <vector>

namespace vostc::toolkit {

// Whether all of `text` reached the stream's file; errno says why not.
bool emit(std::FILE* stream, std::string_view text);

// Prints `text` on standard output. When it cannot, says so on standard
// error as `tool` ("TOOL: cannot write to standard output: REASON") and
// returns false: a script that reads no output must not take the silence
// for success.
bool print(const char* tool, std::string_view text);

using Command = int (*)(const std::vector<std::string_view>& args);

// Runs `command` on the arguments after argument 0; returns the exit
// status. `tool` names the tool in its messages.
int guarded_main(const char* tool, int argc, char** argv, Command command);

}  // namespace vostc::toolkit
