// The store slots of a launcher's manifest region: where each one is, what
// it holds, and so where the launcher takes its store from.
//
// A slot is where @STORE@ stood in the manifest. The region says how long
// the slots are and, once vostc-relocate has written one, which store they
// hold; an installer that wrote its store over the placeholders in place
// left no record, only the slots' bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "paths/path_text.h"
#include "region/codec.h"

namespace vostc::relocate {

// What a slot holds until an installer writes a store in it. Made when the
// tool is compiled: nothing may be allocated before main() runs, where a
// process short of memory could not even report it.
inline constexpr auto kPlaceholderBytes = [] {
  std::array<char, region::kPlaceholderLength> bytes{};
  bytes.fill(region::kPlaceholderByte);
  return bytes;
}();
inline constexpr std::string_view kPlaceholder(kPlaceholderBytes.data(),
                                               kPlaceholderBytes.size());

// Where a launcher that is not relocated finds its store, beside the
// directory that holds it, as the launcher's system (`host`) writes it:
// ../3, or ..\3 on Windows.
std::string fallback_beside(HostKind host);

enum class StoreState {
  kPlaceholder,  // every slot holds the 86 '_': the store is ../3 beside it
  kRecorded,     // every slot holds the store the region records
  kInPlace,      // another installer wrote over the placeholders in place
};

struct SlotRef {
  std::size_t op;         // index of the operation in the region
  std::size_t field;      // index of the field in the operation
  std::uint32_t offset;   // of the slot in the field's text
  std::string_view text;  // the slot's bytes, in the region's field
};

struct SlotMap {
  StoreState state = StoreState::kPlaceholder;
  std::vector<SlotRef> slots;  // in manifest order
};

// The slots of `region`, which must outlive the result. Throws ToolError
// "damaged manifest region: ..." when a slot lies outside its field's text
// or over the one before it, or when a region that records a store has a
// slot that does not hold it.
SlotMap map_slots(const region::Region& region);

// The text of `field` with each of its slots, `slot_length` bytes long,
// replaced by `text`.
std::string with_slots_as(const region::Field& field,
                          std::uint32_t slot_length, std::string_view text);

}  // namespace vostc::relocate
