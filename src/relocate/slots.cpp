/*
 * Locates each store slot in a manifest region's fields, checks it, and decides where the launcher
 * takes its store from; it can also rebuild a field's text with new slot contents. map_slots walks
 * operations and fields in manifest order. It checks each offset against the field's text and the
 * previous slot, keeps a view of the slot's bytes, and then classifies the store as recorded,
 * written in place or placeholder. with_slots_as relies on the ascending, non-overlapping offsets
 * that map_slots enforces.
 */
#include "relocate/slots.h"

#include <algorithm>

#include "env/fallback_rewriter.h"
#include "relocate/quoted_bytes.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

// Each damage report carries kFailed and the same message prefix.
ToolError damaged(const std::string& why) {
  return ToolError(kFailed, "damaged manifest region: " + why);
}

}  // namespace

std::string fallback_beside(HostKind host) {
  std::string beside(parentDirWord.data(), parentDirWord.size());
  beside += dir_sep_char(host);
  beside.append(storeDirName.data(), storeDirName.size());
  return beside;
}

SlotMap map_slots(const region::Region& region) {
  // find_region checks the slots' places as well; a region built any
  // other way is held to the same before any slot is read.
  const std::uint64_t length = region.slot_length;
  SlotMap map;
  for (std::size_t op = 0; op < region.ops.size(); ++op) {
    const auto& fields = region.ops[op].fields;
    for (std::size_t field = 0; field < fields.size(); ++field) {
      const std::string& text = fields[field].text;
      // One past the previous slot's end; an offset below it means the slot overlaps that one or
      // is out of order.
      std::uint64_t free_from = 0;
      for (std::uint32_t offset : fields[field].slots) {
        // With a 100-byte text and length 86, offset 14 passes (14 + 86 = 100), but offset 15 is
        // outside.
        if (offset < free_from || offset + length > text.size())
          throw damaged("a slot of operation " + std::to_string(op + 1) +
                        " lies outside its text");
        free_from = offset + length;
        // The view points into the region's own text, which is why the region must outlive the
        // map.
        map.slots.push_back(
            {op, field, offset, std::string_view(text).substr(offset, length)});
      }
    }
  }
  // A recorded store decides the state by itself, and every slot must then equal it byte for byte.
  if (!region.store.empty()) {
    map.state = StoreState::kRecorded;
    for (const SlotRef& slot : map.slots)
      if (slot.text != region.store)
        throw damaged("a slot of operation " + std::to_string(slot.op + 1) +
                      " holds " + quoted_bytes(slot.text) +
                      ", not the store it records");
  } else if (!std::all_of(map.slots.begin(), map.slots.end(),
                          [](const SlotRef& s) { return s.text == kPlaceholder; })) {
    map.state = StoreState::kInPlace;
  }
  return map;
}

std::string with_slots_as(const region::Field& field,
                          std::uint32_t slot_length, std::string_view text) {
  std::string out;
  std::size_t from = 0;
  for (std::uint32_t offset : field.slots) {
    // `text` may be longer or shorter than a slot, so the result can grow or shrink.
    out.append(field.text, from, offset - from);
    out.append(text);
    from = offset + slot_length;
  }
  // The rest after the last slot; with no slots, this is the whole text.
  out.append(field.text, from);
  return out;
}

}  // namespace vostc::relocate
