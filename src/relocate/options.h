// The command line of vostc-relocate.
//
//   {"--dry-run", "R/bin/vostc", "/opt/pkg"}  => dry run of R/bin/vostc to /opt/pkg
//   {"--from=/a", "L", "M", "/b"}             => L and M from /a to /b
//   {"--show", "L"}                           => print L's manifest
//   {"--check", "R/bin", "L"}                 => check R/bin's launchers and L
//   {"--wait", "5", "L", "/b"}                => L to /b, waiting 5 s at most
//   {"L"}                                     => ToolError (bad usage)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/directory_lock.h"

namespace vostc::relocate {

struct Options {
  bool help = false;
  bool version = false;
  bool dry_run = false;
  bool show = false;
  bool check = false;
  bool strict = false;  // --check --strict: notes count as problems
  std::optional<std::string> from;
  // --wait: how long to wait for another run's lock on a directory.
  unsigned wait = toolkit::kDefaultWaitSeconds;
  std::vector<std::string> launchers;  // files or directories, as given
  std::string store;                   // empty with --show and --check
};

// Parses the arguments after argument 0. Options may come before, between
// or after the operands, and "--" ends them; the last operand is STORE,
// except with --show, which takes one LAUNCHER and no other option, and
// --check, which takes one or more LAUNCHERs and no other option but
// --strict. SECONDS of --wait is read by parse_wait_seconds. STORE
// and OLD are checked with check_new_store_path and check_store_path.
// Throws ToolError (bad usage) on any mistake; "--help" (or "-h") and
// "--version" anywhere before "--" win over everything else
// (toolkit/option_syntax.h).
Options parse_options(const std::vector<std::string_view>& args);

// The text that --help prints.
std::string_view help_text();

}  // namespace vostc::relocate
