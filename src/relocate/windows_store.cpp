/*
 * Validates Windows store paths and matches a store's kind to its launcher's kind.
 * is_windows_store defers to the manifest's test for an absolute Windows path.
 * check_new_windows_store applies Windows' own refusals first, then the refusals it shares with
 * POSIX stores through check_store_text, and the trailing-separator rule last. store_kind_fault
 * pairs the store's kind with whether the launcher is a PE file.
 */
#include "relocate/windows_store.h"

#include "manifest/row.h"
#include "relocate/store_path.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using toolkit::kBadUsage;
using toolkit::ToolError;

bool is_windows_store(std::string_view p) {
  return manifest::is_windows_absolute(p);
}

void check_new_windows_store(std::string_view path) {
  // Under \\?\ (or \\.\) Windows takes every byte of a path as it
  // stands, '/' too, which every path after a slot begins with.
  if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') &&
      (path[3] == '\\' || path[3] == '/'))
    throw ToolError(kBadUsage, "STORE begins with \\\\" + std::string(1, path[2]) +
                                   "\\, under which Windows reads the '/' "
                                   "after a slot as part of a name; give it as "
                                   "C:\\store or \\\\server\\share\\store");
  // Bytes are tested one at a time, so a NUL, newline or tab gets its own message before the
  // general test below 0x20 catches the rest, such as escape (0x1b).
  for (char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) throw ToolError(kBadUsage, "STORE holds a NUL byte");
    if (c == '\n') throw ToolError(kBadUsage, "STORE holds a newline byte");
    if (c == '\t') throw ToolError(kBadUsage, "STORE holds a tab");
    if (byte < 0x20)
      throw ToolError(kBadUsage, "STORE holds a control byte, which no "
                                 "Windows file name can");
  }
  if (path.find(';') != std::string_view::npos)
    throw ToolError(kBadUsage, "STORE holds ';', which would split every "
                               "search path a Windows launcher sets");
  // The search starts at index 2 so the drive's own colon at index 1 passes: "C:\\a:b" finds ':'
  // at 4 and is refused.
  if (path.find(':', 2) != std::string_view::npos)
    throw ToolError(kBadUsage, "STORE holds ':' past its drive");
  const std::size_t bad = path.find_first_of("\"*?<>|");
  if (bad != std::string_view::npos)
    throw ToolError(kBadUsage, std::string("STORE holds '") + path[bad] +
                                   "', which no Windows file name can");
  check_store_text(path);
  // Tested after every byte rule, so "C:\\" is refused here for its trailing '\\' even though
  // is_windows_store accepts it.
  if (path.back() == '\\' || path.back() == '/')
    throw ToolError(kBadUsage, std::string("STORE ends in '") + path.back() +
                                   "'; give it without: every path after a "
                                   "slot begins with its own separator");
}

// Returns nullopt when the kinds agree. A PE launcher given "/opt/store" is told the form it
// needs, and a non-PE launcher given "C:\\store" is told that store is only for Windows launchers.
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
