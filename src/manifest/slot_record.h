// The slots of a launcher and the record that counts them.
//
// A slot is one run of kPlaceholderLength '_' bytes in the launcher's stored
// strings, which an installer overwrites in place with the path of the
// install store. The manifest generator also stores a slot record, a short
// text naming how many slots the launcher holds, so that vostc-relocate can
// tell a complete set of slots from stray or missing ones:
//
//   slot_record(7) => "\nvostc relocation slots: 7\n"
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vostc {

inline constexpr std::size_t kPlaceholderLength = 86;
inline constexpr char kPlaceholderByte = '_';

// The record text for a launcher with `slots` slots (at most kMaxSlots).
std::string slot_record(std::size_t slots);

inline constexpr std::size_t kMaxSlots = 9999;

struct SlotRecordScan {
  std::size_t records = 0;            // well-formed records found
  std::optional<std::size_t> slots;   // their count, when exactly one
};

// Every well-formed record in `bytes`: the record's lead-in followed by one
// to four decimal digits and a newline. A lead-in followed by anything else
// is not a record.
SlotRecordScan find_slot_records(std::string_view bytes);

}  // namespace vostc
