// The command line of vostc-make.
//
//   {"-o", "bin/tool", "tool.manifest"}          => tool.manifest into bin/tool
//   {"-o", "t", "--target", "/bin/t",
//    "--prefix", "P", ":", "/lib"}                => a launcher from options alone
//   {"-d", "bin", "a.manifest", "b.manifest"}     => a batch: bin/a, bin/b
//   {"--for", "windows-x86_64", "-o", "t.exe", "t.manifest"}
//                                                 => Windows's base launcher
//   {"tool.manifest"}                             => ToolError (bad usage)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manifest/row.h"
#include "toolkit/directory_lock.h"

namespace vostc::make {

// A row given as an option: "--prefix NAME SEP TEMPLATE", one argument per
// field, each taken as it stands, a leading '-' included.
struct RowOption {
  std::string option;  // "--prefix"
  manifest::Keyword keyword;
  std::vector<std::string> fields;
};

struct Options {
  bool help = false;
  bool version = false;
  bool list_targets = false;  // --list-targets
  std::optional<std::string> launcher;
  std::optional<std::string> target;  // --for: a base launcher's target
  std::string output;
  std::optional<std::string> manifest;
  std::vector<RowOption> rows;  // in command-line order
  bool strict = false;  // --strict: what would be warned of is refused
  // --wait: how long to wait for another run's lock on the directory.
  unsigned wait = toolkit::kDefaultWaitSeconds;
  // --force: a batch replaces a file of a launcher's name that is not one.
  bool force = false;
  // -d DIR: a batch, one launcher in DIR for each of `manifests` (every
  // operand), with no -o and no row options.
  std::optional<std::string> directory;
  std::vector<std::string> manifests;
};

// Parses the arguments after argument 0. Options may come before or after
// the MANIFEST operand, and "--" ends them. Throws ToolError (bad usage) on
// any mistake; "--help" (or "-h") and "--version" before any "--" win over
// everything else (toolkit/option_syntax.h).
Options parse_options(const std::vector<std::string_view>& args);

}  // namespace vostc::make
