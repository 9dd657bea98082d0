// A launcher's manifest region written back in the manifest file syntax,
// for `vostc-relocate --show`, and the names of its operations and fields
// for the tool's reports.
//
//   target 86 '_' + "/bin/prog", set PATH 86 '_' + "/bin:$PATH", unset TMP,
//   no store recorded
//   => "target @STORE@/bin/prog\n"
//      "set PATH @STORE@/bin:$PATH\n"
//      "unset TMP\n"
//      "# store: none; falls back on ../3 beside the launcher\n"
//      (..\3 for a Windows launcher)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "region/codec.h"
#include "relocate/slots.h"

namespace vostc::relocate {

// One row per operation, in order, every slot written as @STORE@, so that
// vostc-make reads it as the same manifest; then one comment row with the
// store: the one recorded, the fallback beside the launcher as its system
// (`host`) writes it, or the text another installer wrote in place
// (quoted). A last field's newlines go on with '|' lines. Throws ToolError
// when another field holds a newline byte, which no manifest row can.
std::string manifest_text(const region::Region& region, const SlotMap& slots,
                          HostKind host = HostKind::Posix);

// "op 2 (set PATH), template at byte 0": where a slot is, for reports.
std::string describe_slot(const region::Region& region, const SlotRef& slot);

}  // namespace vostc::relocate
