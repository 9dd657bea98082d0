// The launchers directly in a directory, for a directory operand of
// vostc-relocate: its regular files that hold one manifest region, in name
// order. Symbolic links are left out (the file they name is relocated
// where it lies, if there), and so are subdirectories, the files that
// relocations leave while they run, and every file that cannot be read or
// holds no region, a damaged one or more than one: not launchers, as far
// as a directory operand goes.
#pragma once

#include <string>
#include <vector>

namespace vostc::relocate {

// The paths of the launchers in `dir`, each `dir` + "/" + its name. Throws
// ToolError when the directory cannot be read.
std::vector<std::string> launchers_in(const std::string& dir);

}  // namespace vostc::relocate
