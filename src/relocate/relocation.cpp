#include "relocate/relocation.h"

#include "manifest/slot_record.h"
#include "relocate/slot_scan.h"
#include "relocate/store_path.h"
#include "relocate/tool_error.h"

namespace vostc::relocate {

namespace {

std::size_t recorded_slots(std::string_view bytes) {
  SlotRecordScan scan = find_slot_records(bytes);
  if (scan.records == 0)
    throw ToolError(kFailed, "not a launcher: it holds no slot record");
  if (!scan.slots)
    throw ToolError(kFailed, "not a single launcher: it holds " +
                                 std::to_string(scan.records) +
                                 " slot records");
  return *scan.slots;
}

std::string count_text(std::size_t n) { return std::to_string(n); }

}  // namespace

RelocationPlan plan_relocation(std::string_view bytes,
                               const RelocationRequest& request) {
  const std::size_t expected = recorded_slots(bytes);
  RelocationPlan plan;
  plan.new_text = padded_store(request.store);
  if (request.from) {
    plan.current_text = padded_store(*request.from);
    plan.offsets = find_filled_slots(bytes, plan.current_text);
    if (plan.offsets.empty()) {
      std::string hint;
      if (find_placeholder_slots(bytes).size() == expected)
        hint = "; it was never relocated, so leave out --from";
      throw ToolError(kFailed, "no slot holds the store \"" + *request.from +
                                   "\" given with --from" + hint);
    }
  } else {
    plan.current_text.assign(kPlaceholderLength, kPlaceholderByte);
    plan.offsets = find_placeholder_slots(bytes);
    if (plan.offsets.empty())
      throw ToolError(kFailed,
                      "no placeholder slots left (the launcher has " +
                          count_text(expected) +
                          "); if it was relocated before, name that store "
                          "with --from OLD");
  }
  if (plan.offsets.size() != expected)
    throw ToolError(kFailed, "found " + count_text(plan.offsets.size()) +
                                 " slots but the launcher's record says " +
                                 count_text(expected) +
                                 "; refusing to rewrite part of them");
  plan.bytes.assign(bytes);
  for (std::size_t offset : plan.offsets)
    plan.bytes.replace(offset, plan.new_text.size(), plan.new_text);
  return plan;
}

}  // namespace vostc::relocate
