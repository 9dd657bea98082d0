// vostc-make -d DIR MANIFEST...: many launchers from one copy of the
// launcher, in one run, under one lock, synced once.
#pragma once

#include <functional>
#include <string>

#include "make/options.h"

namespace vostc::make {

// The launcher's name for the manifest file at `path` whose name row says
// `name_row` (empty when it has none): the row, or else the file's name
// without ".manifest"; for a Windows launcher, with ".exe" after it.
//   ("a/b/git.manifest", "", false) => "git"
//   ("git.manifest", "tig", false)  => "tig"
//   ("a/tool", "", false)           => "tool"
//   ("git.manifest", "", true)      => "git.exe"
std::string batch_name(const std::string& path, const std::string& name_row,
                       bool windows);

// Makes one launcher in options.directory for each of options.manifests.
// Every manifest is read and checked first, and so is every name against
// the directory (a name longer than it takes, a directory there, or, unless
// options.force, a file there that is not a launcher); each one refused is
// reported through `report` ("FILE:LINE: ...") and, when any was, nothing
// is written and ToolError (failed) is thrown. Then each launcher is
// written as -o writes one, in order, under one lock on the directory
// (taken before the names are checked again), without a sync of its own,
// and the file system is synced once at the end. A write that fails throws
// ToolError naming it; the launchers written before it stay, complete and
// synced, and the rest are not written. The warnings of all go to `report`
// once every launcher is made.
void make_batch(const Options& options,
                const std::function<void(const std::string&)>& report);

}  // namespace vostc::make
