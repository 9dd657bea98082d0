// A path's directory and its last name, as text: nothing is looked up.
//   "a/b" => {"a", "b"}   "b" => {".", "b"}   "/b" => {"/", "b"}
//   "a/" => {"a", ""}
#pragma once

#include <string>
#include <string_view>

namespace vostc::toolkit {

// The last name of `path`: what follows its last '/'.
inline std::string_view base_name(std::string_view path) {
  return path.substr(path.rfind('/') + 1);
}

struct PathParts {
  std::string dir;   // "." for a path of one name
  std::string base;
};

inline PathParts split_path(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(path)};
  return {slash == 0 ? "/" : std::string(path.substr(0, slash)),
          std::string(path.substr(slash + 1))};
}

}  // namespace vostc::toolkit
