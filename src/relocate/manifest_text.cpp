#include "relocate/manifest_text.h"

#include "manifest/manifest_file.h"
#include "manifest/row.h"
#include "relocate/quoted_bytes.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

using region::Op;

constexpr std::string_view kStoreToken = "@STORE@";

std::string describe_op(const region::Region& region, std::size_t index) {
  const region::OwnedOperation& op = region.ops[index];
  std::string text = "op " + std::to_string(index + 1) + " (" +
                     manifest::row_words(op.op);
  if (manifest::keyword_of(op.op).names_variable && !op.fields.empty())
    text += " " + op.fields[0].text;
  return text + ")";
}

// A last field's newlines, each followed by the '|' that goes on with it
// on the next line of the manifest.
std::string continued(std::string_view field) {
  std::string text;
  for (char c : field) {
    text += c;
    if (c == '\n') text += manifest::kContinuation;
  }
  return text;
}

}  // namespace

std::string describe_slot(const region::Region& region, const SlotRef& slot) {
  return describe_op(region, slot.op) + ", " +
         std::string(manifest::keyword_of(region.ops[slot.op].op)
                         .field_names[slot.field]) +
         " at byte " + std::to_string(slot.offset);
}

std::string manifest_text(const region::Region& region, const SlotMap& slots,
                          HostKind host) {
  std::string text;
  for (std::size_t i = 0; i < region.ops.size(); ++i) {
    const region::OwnedOperation& op = region.ops[i];
    std::string row = manifest::row_words(op.op);
    for (std::size_t f = 0; f < op.fields.size(); ++f) {
      const std::string shown =
          with_slots_as(op.fields[f], region.slot_length, kStoreToken);
      const bool last = f + 1 == op.fields.size();
      if (!last && shown.find('\n') != std::string::npos)
        throw ToolError(kFailed, describe_op(region, i) +
                                     " holds a newline byte before its last "
                                     "field, which no manifest row can show");
      // A last field left empty, as in "set NAME", is written as no field,
      // and so is the empty first line of one that begins with a newline:
      // a row may not end in a blank.
      if (last && (shown.empty() || shown[0] == '\n')) {
        row += continued(shown);
        break;
      }
      row += " " + (last ? continued(shown) : shown);
    }
    text += row + "\n";
  }
  switch (slots.state) {
    case StoreState::kRecorded:
      return text + "# store: " + region.store + "\n";
    case StoreState::kPlaceholder:
      return text + "# store: none; falls back on " + fallback_beside(host) +
             " beside the launcher\n";
    case StoreState::kInPlace:
      break;
  }
  std::string_view written;
  for (const SlotRef& slot : slots.slots)
    if (slot.text != kPlaceholder) {
      written = slot.text;
      break;
    }
  return text + "# store: written in place: " + quoted_bytes(written) + "\n";
}

}  // namespace vostc::relocate
