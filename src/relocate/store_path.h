// The text written into a slot: the install store's path, checked and
// padded to the slot's exact length.
//
// Padding uses '/' bytes, which keep every stored path valid and naming the
// same file while its length stays fixed. They go in front, where a run of
// three or more slashes reads as one, so the store's own text stays whole
// at the end of the slot:
//
//   /opt/pkg (8 bytes)  => 78 '/' then "/opt/pkg"
//   85 bytes "/a..."    => "/a..." then one '/'
//   "//srv/pkg"         => "//srv/pkg" then 77 '/'
//
// Exactly two leading slashes are implementation-defined (a network path on
// Cygwin and Windows), so padding that would produce them, or that would
// change a store that begins with them, goes at the end instead; every slot
// is followed by '/', ':', a space or the end of its string, where trailing
// slashes change nothing either.
#pragma once

#include <string>
#include <string_view>

namespace vostc::relocate {

// Throws ToolError (bad usage) unless `path` is absolute, at most one slot
// long and free of NUL and newline bytes. `role` names it in the message,
// as in "STORE" or "--from OLD".
void check_store_path(std::string_view path, std::string_view role);

// check_store_path for the new store, which may also not hold ':': the
// launcher joins store paths into search-path variables with ':', so one
// there would split each of them into two paths, the second relative.
// (An old store given with --from may hold one, to repair such a launcher.)
void check_new_store_path(std::string_view path);

// `path` (already checked) padded with '/' to exactly one slot's length.
std::string padded_store(std::string_view path);

}  // namespace vostc::relocate
