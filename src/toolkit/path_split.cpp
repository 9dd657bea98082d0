#include "toolkit/path_split.h"

namespace vostc::toolkit {

std::size_t last_separator(std::string_view path, HostKind host) {
  return is_windows(host) ? path.find_last_of("/\\") : path.rfind('/');
}

std::pair<std::string_view, std::string_view> split_last(std::string_view path,
                                                         HostKind host) {
  const std::size_t slash = last_separator(path, host);
  const bool drive = is_windows(host) && path.size() >= 2 && path[1] == ':';
  if (slash == std::string_view::npos) {
    // C:name names a file in drive C's working directory.
    if (drive) return {path.substr(0, 2), path.substr(2)};
    return {{}, path};
  }
  // /name, \name and C:\name lie in a root, which keeps its separator.
  const bool root = slash == 0 || (drive && slash == 2);
  return {path.substr(0, root ? slash + 1 : slash), path.substr(slash + 1)};
}

}  // namespace vostc::toolkit
