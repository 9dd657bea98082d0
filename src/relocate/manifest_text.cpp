#include "relocate/manifest_text.h"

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

}  // namespace

std::string describe_slot(const region::Region& region, const SlotRef& slot) {
  return describe_op(region, slot.op) + ", " +
         std::string(manifest::keyword_of(region.ops[slot.op].op)
                         .field_names[slot.field]) +
         " at byte " + std::to_string(slot.offset);
}

std::string manifest_text(const region::Region& region, const SlotMap& slots) {
  std::string text;
  for (std::size_t i = 0; i < region.ops.size(); ++i) {
    const region::OwnedOperation& op = region.ops[i];
    std::string row = manifest::row_words(op.op);
    for (std::size_t f = 0; f < op.fields.size(); ++f) {
      const std::string shown =
          with_slots_as(op.fields[f], region.slot_length, kStoreToken);
      if (shown.find('\n') != std::string::npos)
        throw ToolError(kFailed, describe_op(region, i) +
                                     " holds a newline byte, which no "
                                     "manifest row can show");
      // A last field left empty, as in "set NAME", is written as no field:
      // a row may not end in a blank.
      if (shown.empty() && f + 1 == op.fields.size()) break;
      row += " " + shown;
    }
    text += row + "\n";
  }
  switch (slots.state) {
    case StoreState::kRecorded:
      return text + "# store: " + region.store + "\n";
    case StoreState::kPlaceholder:
      return text + "# store: none; falls back on ../3 beside the launcher\n";
    case StoreState::kInPlace:
      break;
  }
  std::string_view written;
  for (const SlotRef& slot : slots.slots)
    if (slot.text != std::string(region::kPlaceholderLength,
                                 region::kPlaceholderByte)) {
      written = slot.text;
      break;
    }
  return text + "# store: written in place: " + quoted_bytes(written) + "\n";
}

}  // namespace vostc::relocate
