#include "relocate/store_path.h"

#include "manifest/slot_record.h"
#include "relocate/tool_error.h"

namespace vostc::relocate {

void check_store_path(std::string_view path, std::string_view role) {
  const std::string name(role);
  if (path.empty() || path[0] != '/')
    throw ToolError(kBadUsage, name + " must be an absolute path, not \"" +
                                   std::string(path) + "\"");
  if (path.size() > kPlaceholderLength)
    throw ToolError(kBadUsage,
                    name + " is " + std::to_string(path.size()) +
                        " bytes long; a launcher slot holds at most " +
                        std::to_string(kPlaceholderLength));
  if (path.find('\0') != std::string_view::npos)
    throw ToolError(kBadUsage, name + " holds a NUL byte");
  if (path.find('\n') != std::string_view::npos)
    throw ToolError(kBadUsage, name + " holds a newline byte");
}

void check_new_store_path(std::string_view path) {
  check_store_path(path, "STORE");
  if (path.find(':') != std::string_view::npos)
    throw ToolError(kBadUsage, "STORE holds ':', which would split every "
                               "search path the launcher sets");
}

std::string padded_store(std::string_view path) {
  const std::size_t pad = kPlaceholderLength - path.size();
  const std::size_t lead = path.find_first_not_of('/');
  const std::size_t slashes = lead == std::string_view::npos ? path.size() : lead;
  if (pad > 0 && (slashes == 2 || slashes + pad == 2))
    return std::string(path) + std::string(pad, '/');
  return std::string(pad, '/') + std::string(path);
}

}  // namespace vostc::relocate
