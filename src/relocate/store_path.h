// The store paths on vostc-relocate's command line: what a new store may
// be, and how an old one given with --from is recognised in a launcher.
//
//   names_store("/opt/pkg/", "/opt/pkg")               => true
//   holds_padded(78 '/' + "/opt/pkg", "/opt/pkg")      => true
//   holds_padded("/opt/pkg" + 78 NUL, "/opt/pkg")      => false
//   holds_padded("/opt/pkg/x" + 76 '/', "/opt/pkg")    => false
#pragma once

#include <string_view>

namespace vostc::relocate {

// Throws ToolError (bad usage) unless `path` is absolute and free of NUL
// and newline bytes. `role` names it in the message, as in "STORE" or
// "OLD (--from)".
void check_store_path(std::string_view path, std::string_view role);

// check_store_path for the new store, which may also not hold ':': the
// launcher joins store paths into search-path variables with ':', so one
// there would split each of them into two paths, the second relative.
// (An old store given with --from may hold one, to repair such a launcher.)
// Nor may it hold '$', which the launcher expands, or a run of 86 '_',
// which it takes for an unrelocated slot, or end in '/', which would double
// the slash before every path in the store: each is written exactly, and
// the launcher would not run what --show prints.
void check_new_store_path(std::string_view path);

// What no new store of either kind may hold, since the launcher reads the
// store where it stands in its templates: '$' and a run of 86 '_'.
void check_store_text(std::string_view path);

// Whether `old`, given with --from, names the store `recorded`: the same
// path, trailing slashes aside.
bool names_store(std::string_view old, std::string_view recorded);

// Whether `slot` holds `old` with nothing around it but the padding an
// installer writes to fill a slot in place: '/' bytes, which leave the
// path it names unchanged. (NUL bytes would end every path at the store;
// no region that holds them is read.)
bool holds_padded(std::string_view slot, std::string_view old);

}  // namespace vostc::relocate
