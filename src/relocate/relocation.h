// Planning a relocation: the launcher's manifest region with STORE written
// into every slot, and what each slot held before. Nothing here touches a
// file.
//
// STORE goes into the slots exactly, with no padding: each slot becomes as
// long as STORE, the text after it moves along, and the region records
// STORE and its length, so that the next relocation finds the slots again
// without being told what they hold. A launcher whose placeholders another
// installer overwrote in place carries no such record; its old store must
// be named with --from.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "region/codec.h"

namespace vostc::relocate {

struct RelocationRequest {
  std::string store;                // the new store, already checked
  std::optional<std::string> from;  // the old store, named by the user
};

struct SlotChange {
  std::string where;     // as describe_slot says it
  std::string old_text;  // what the slot holds now
};

struct RelocationPlan {
  region::Region region;           // as it will be written
  std::vector<SlotChange> slots;   // every slot, in manifest order
  std::string old_store;           // recorded or named; empty: placeholder
  bool changes = true;             // false when it holds the store already
};

// Plans writing `request.store` into the slots of `current`. Throws
// ToolError (failed) when the slots do not hold what the request says they
// do, or when the region cannot hold the manifest with the new store.
RelocationPlan plan_relocation(const region::Region& current,
                               const RelocationRequest& request);

}  // namespace vostc::relocate
