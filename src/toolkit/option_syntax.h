// The one command-line convention of both tools: a long option takes its
// value as the next argument or after '=', "-h" and "--help" print the
// help, "--version" the version, and "--" ends the options.
//
//   split_option("--from=/a")   => {"--from", "/a"}
//   split_option("--from")      => {"--from", none}
//   split_option("-o")          => {"-o", none}
//   split_option("--set=A")     => {"--set", "A"}: the first of its fields
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vostc::toolkit {

struct OptionWord {
  std::string_view name;
  std::optional<std::string_view> value;  // given after '='
};

OptionWord split_option(std::string_view arg);

inline bool is_help(std::string_view arg) { return arg == "-h" || arg == "--help"; }

// The line --version prints for `tool`: the version of the tools, and the
// manifest region version it reads and writes, which is what decides which
// launchers it can work on.
//   "vostc-make" => "vostc-make (vostc) 0.1.0, manifest region version 1\n"
std::string version_text(std::string_view tool);

}  // namespace vostc::toolkit
