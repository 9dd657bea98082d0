// Runs a program the way a shell or another launcher would, with exact
// control of its argument vector, environment, directory and descriptors,
// and captures what it writes.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vostc::testing {

struct RunSpec {
  std::string program;             // the path handed to execve
  std::vector<std::string> argv;   // argument 0 included
  std::vector<std::string> env;    // the whole environment
  std::string cwd;                 // empty: the test's own
  // Runs in the child just before execve, after stdout and stderr are set
  // up: close or replace descriptors, change signal dispositions, ...
  std::function<void()> in_child;
};

struct RunResult {
  std::string out, err;
  int status = -1;  // exit status, or 128 + signal number when killed
};

RunResult run(const RunSpec& spec);

// A tool (vostc-relocate unless `tool` names another) run with `args` and
// an empty environment.
RunResult relocate(std::vector<std::string> args,
                   std::function<void()> in_child = {},
                   const std::string& tool = VOSTC_RELOCATE);

// The lines of `text` without their newlines.
std::vector<std::string> lines(const std::string& text);

}  // namespace vostc::testing
