// The command line of vostc-relocate.
//
//   {"--dry-run", "R/bin/vostc", "/opt/pkg"}  => dry run of R/bin/vostc to /opt/pkg
//   {"--from=/a", "L", "/b"}                  => move L from /a to /b
//   {"L"}                                     => ToolError (bad usage)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostc::relocate {

struct Options {
  bool help = false;
  bool dry_run = false;
  std::optional<std::string> from;
  std::string launcher;
  std::string store;
};

// Parses the arguments after argument 0. Options may come before, between
// or after the two operands, and "--" ends them. STORE and OLD are checked
// with check_store_path. Throws ToolError (bad usage) on any mistake;
// "--help" anywhere wins over everything else.
Options parse_options(const std::vector<std::string_view>& args);

// The text that --help prints.
std::string_view help_text();

}  // namespace vostc::relocate
