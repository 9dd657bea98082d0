#include "relocate/windows_store.h"

#include "toolkit/tool_error.h"

namespace vostc::relocate {

using toolkit::kBadUsage;
using toolkit::ToolError;

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_slash(char c) { return c == '\\' || c == '/'; }

}  // namespace

bool is_windows_store(std::string_view p) {
  if (p.size() >= 3 && is_letter(p[0]) && p[1] == ':' && is_slash(p[2]))
    return true;
  // \\server\share: both names present.
  if (p.size() < 5 || !is_slash(p[0]) || !is_slash(p[1]) || is_slash(p[2]))
    return false;
  const std::size_t share = p.find_first_of("\\/", 2);
  return share != std::string_view::npos && share + 1 < p.size() &&
         !is_slash(p[share + 1]);
}

void check_new_windows_store(std::string_view path) {
  if (path.find('\0') != std::string_view::npos)
    throw ToolError(kBadUsage, "STORE holds a NUL byte");
  if (path.find('\n') != std::string_view::npos)
    throw ToolError(kBadUsage, "STORE holds a newline byte");
  if (path.find(';') != std::string_view::npos)
    throw ToolError(kBadUsage, "STORE holds ';', which would split every "
                               "search path a Windows launcher sets");
  if (path.find(':', 2) != std::string_view::npos)
    throw ToolError(kBadUsage, "STORE holds ':' past its drive");
}

std::optional<std::string> store_kind_fault(std::string_view store, bool pe) {
  const bool windows = is_windows_store(store);
  if (pe && !windows)
    return "a Windows launcher needs a Windows store such as C:\\store or "
           "\\\\server\\share\\store, not \"" + std::string(store) + "\"";
  if (!pe && windows)
    return "a Windows store (\"" + std::string(store) +
           "\") is only for Windows launchers";
  return std::nullopt;
}

}  // namespace vostc::relocate
