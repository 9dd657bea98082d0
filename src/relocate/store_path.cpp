/*
 * Checks store paths from the command line, and recognises an old store given with --from in what
 * a launcher holds. check_new_store_path applies check_store_path, the ':' test, check_store_text
 * and the trailing '/' test in that order. A path that breaks several rules therefore reports the
 * first of them. names_store compares an old path with the recorded store. holds_padded looks for
 * it inside a slot written in place, where only '/' counts as padding.
 */
#include "relocate/store_path.h"

#include <string>

#include "relocate/slots.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

// An empty view counts as padding, so a store flush against either end of the slot still matches.
bool is_padding(std::string_view bytes) {
  return bytes.find_first_not_of('/') == std::string_view::npos;
}

// Every trailing '/' goes, so "/" becomes empty.
std::string_view without_trailing_slashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

void check_store_path(std::string_view path, std::string_view role) {
  const std::string name(role);
  // Emptiness is tested first, so path[0] is read only when the path has a byte.
  if (path.empty() || path[0] != '/')
    throw ToolError(kBadUsage, name + " must be an absolute path, not \"" +
                                   std::string(path) + "\"");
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
  check_store_text(path);
  // Reached only with a non-empty path; "/" itself is rejected here.
  if (path.back() == '/')
    throw ToolError(kBadUsage, "STORE ends in '/'; give it without: every "
                               "path after a slot begins with its own '/'");
}

void check_store_text(std::string_view path) {
  if (path.find('$') != std::string_view::npos)
    throw ToolError(kBadUsage, "STORE holds '$', which the launcher would "
                               "expand as a variable wherever a template "
                               "holds the store");
  // The whole placeholder run must occur, so a path holding 85 '_' passes.
  if (path.find(kPlaceholder) != std::string_view::npos)
    throw ToolError(kBadUsage, "STORE holds a run of 86 '_', which the "
                               "launcher would take for a slot never "
                               "relocated and replace");
}

bool names_store(std::string_view old, std::string_view recorded) {
  // Only trailing slashes are dropped: "//opt/pkg" and "/opt/pkg" differ.
  return without_trailing_slashes(old) == without_trailing_slashes(recorded);
}

bool holds_padded(std::string_view slot, std::string_view old) {
  // Where OLD also occurs later, the first place is padding whenever a
  // later one is, so the first place decides.
  const std::size_t at = old.empty() ? std::string_view::npos : slot.find(old);
  return at != std::string_view::npos && is_padding(slot.substr(0, at)) &&
         is_padding(slot.substr(at + old.size()));
}

}  // namespace vostc::relocate
