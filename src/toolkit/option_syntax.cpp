/*
 * Splits long options at their first '=' and builds the --version line from the build's version
 * and the region version.
 */
#include "toolkit/option_syntax.h"

#include "region/format.h"

namespace vostc::toolkit {

OptionWord split_option(std::string_view arg) {
  // Only "--" words are split, so "-o=x" stays one whole name.
  if (!arg.starts_with("--")) return {arg, std::nullopt};
  const std::size_t equals = arg.find('=');
  if (equals == std::string_view::npos) return {arg, std::nullopt};
  return {arg.substr(0, equals), arg.substr(equals + 1)};
}

std::string version_text(std::string_view tool) {
  return std::string(tool) + " (vostc) " VOSTC_VERSION ", manifest region version " +
         std::to_string(region::kRegionVersion) + "\n";
}

}  // namespace vostc::toolkit
