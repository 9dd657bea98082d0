#include "make/default_launcher.h"

#include <unistd.h>

#include "make/make_error.h"
#include "make/own_path.h"

namespace vostc::make {

namespace {

// The directory part of `path`, without its last slash: "/a/b" => "/a",
// "/a" => "".
std::string_view parent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> default_launcher_candidates(std::string_view own) {
  const std::string_view dir = parent(own);
  return {std::string(parent(dir)) + "/libexec/vostc/vostc",
          std::string(dir) + "/vostc"};
}

std::string default_launcher() {
  const std::string own = own_path();
  if (own.empty())
    throw MakeError(kRefused, "cannot tell where vostc-make is installed, nor so "
                              "the launcher it copies; give --launcher FILE");
  const std::vector<std::string> candidates = default_launcher_candidates(own);
  for (const std::string& candidate : candidates)
    if (::access(candidate.c_str(), F_OK) == 0) return candidate;
  throw MakeError(kRefused, "no launcher to copy: neither " + candidates[0] +
                                " nor " + candidates[1] +
                                " exists; give --launcher FILE");
}

}  // namespace vostc::make
