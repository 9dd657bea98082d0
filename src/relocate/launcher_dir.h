// The launchers directly in a directory, for a directory operand of
// vostc-relocate: its regular files that hold a manifest region, damaged
// or not (to be refused and reported), in name order. Symbolic links are
// left out (the file they name is relocated where it lies, if there), and
// so are subdirectories, the lock and the files that relocations leave
// while they run, and every file that holds no region. A file that cannot
// be read is listed: it may be a launcher (set-ID ones are often 0711),
// and reading it then says why it cannot be read.
#pragma once

#include <string>
#include <vector>

namespace vostc::relocate {

// The paths of the launchers in `dir`, each `dir` + "/" + its name. Throws
// ToolError when the directory cannot be read.
std::vector<std::string> launchers_in(const std::string& dir);

}  // namespace vostc::relocate
