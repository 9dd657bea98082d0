/*
 * Turns a parsed manifest region and a requested store into a RelocationPlan without touching a
 * file. map_slots classifies what the slots hold, and old_store checks that against --from and
 * yields the old store. plan_relocation then lists each slot's place and old text, checks that the
 * resized manifest fits the region's capacity, and rewrites every field with STORE in each slot,
 * moving slot offsets to match.
 */
#include "relocate/relocation.h"

#include "relocate/manifest_text.h"
#include "relocate/quoted_bytes.h"
#include "relocate/slots.h"
#include "relocate/store_path.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;

namespace {

// The failed status, not bad usage: a refusal concerns one launcher, and the others are still
// relocated.
ToolError refusal(const std::string& message) {
  return ToolError(kFailed, message);
}

// Checks the slots against what the user says they hold, and returns the
// store they hold, empty for the placeholder.
std::string old_store(const region::Region& region, const SlotMap& map,
                      const std::optional<std::string>& from) {
  // In the placeholder state --from is refused. In the recorded state it is optional but must name
  // the recorded store by names_store, which accepts "/opt/pkg/" for "/opt/pkg". A store written
  // in place falls through and needs --from.
  switch (map.state) {
    case StoreState::kPlaceholder:
      if (from)
        throw refusal("its slots still hold the placeholder (it was never "
                      "relocated), so leave out --from");
      return "";
    case StoreState::kRecorded:
      if (from && !names_store(*from, region.store))
        throw refusal("its slots hold the store " + quoted_bytes(region.store) +
                      ", not " + quoted_bytes(*from) +
                      " given with --from; relocating it again needs no "
                      "--from");
      return region.store;
    case StoreState::kInPlace:
      break;
  }
  // The message quotes the first slot not holding the placeholder, as a hint for what to pass to
  // --from.
  if (!from) {
    std::string_view written;
    for (const SlotRef& slot : map.slots)
      if (slot.text != kPlaceholder) {
        written = slot.text;
        break;
      }
    throw refusal("its slots hold a store that another installer wrote in "
                  "place (" + quoted_bytes(written) +
                  "); name that store with --from OLD");
  }
  // Every slot must hold OLD with only '/' around it; the first slot that does not is named in the
  // refusal.
  for (const SlotRef& slot : map.slots)
    if (!holds_padded(slot.text, *from))
      throw refusal(describe_slot(region, slot) + " holds " +
                    quoted_bytes(slot.text) + ", not " + quoted_bytes(*from) +
                    " with only '/' bytes around it");
  return *from;
}

}  // namespace

RelocationPlan plan_relocation(const region::Region& current,
                               const RelocationRequest& request) {
  const SlotMap map = map_slots(current);
  RelocationPlan plan;
  plan.old_store = old_store(current, map, request.from);
  // Nothing changes only when the store is recorded and equals the request. A placeholder or
  // in-place store always changes.
  plan.changes = map.state != StoreState::kRecorded ||
                 current.store != request.store;
  for (const SlotRef& slot : map.slots)
    plan.slots.push_back({describe_slot(current, slot), std::string(slot.text)});
  // A launcher with no slot takes no store, however long: it is left as
  // it is, and the caller says so.
  if (map.slots.empty()) {
    plan.region = current;
    return plan;
  }

  // The room the new store takes, counted before any of it is built: every
  // slot and the record change length by the same bytes in the text.
  const std::int64_t per_slot = static_cast<std::int64_t>(request.store.size()) -
                                static_cast<std::int64_t>(current.slot_length);
  // Header plus the current body, adjusted by per_slot for each slot and by the change in the
  // recorded store's length. With four slots going to "/opt/pkg", the text shrinks by 312 and the
  // record grows by 8.
  const std::int64_t needed =
      static_cast<std::int64_t>(region::kHeaderBytes) +
      static_cast<std::int64_t>(region::encode_body(current).size()) +
      per_slot * static_cast<std::int64_t>(map.slots.size()) +
      static_cast<std::int64_t>(request.store.size()) -
      static_cast<std::int64_t>(current.store.size());
  if (needed > static_cast<std::int64_t>(current.capacity))
    throw refusal("STORE is too long for this launcher: its manifest would "
                  "need " + std::to_string(needed - current.capacity) +
                  " bytes more than its region of " +
                  std::to_string(current.capacity) + " bytes holds");

  plan.region = current;
  for (region::OwnedOperation& op : plan.region.ops)
    for (region::Field& field : op.fields) {
      // Each offset moves by the growth of the earlier slots in the same field. In
      // "@STORE@/a:@STORE@/b", offsets 0 and 89 become 0 and 11 for "/opt/pkg".
      std::vector<std::uint32_t> slots;
      std::int64_t shift = 0;
      for (std::uint32_t offset : field.slots) {
        slots.push_back(static_cast<std::uint32_t>(offset + shift));
        shift += per_slot;
      }
      // with_slots_as reads the old offsets still in field, so field.slots is replaced only after
      // the text is rebuilt.
      field.text = with_slots_as(field, current.slot_length, request.store);
      field.slots = std::move(slots);
    }
  plan.region.slot_length = static_cast<std::uint32_t>(request.store.size());
  plan.region.store = request.store;
  return plan;
}

}  // namespace vostc::relocate
