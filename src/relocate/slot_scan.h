// Finding a launcher's slots in the bytes of its executable.
//
// A launcher never relocated holds its slots as runs of exactly 86 '_'
// bytes; longer or shorter runs are something else. After a relocation the
// underscores are gone, and the slots are found again by the exact text
// that relocation wrote: the earlier store path padded to a slot's length.
//
//   find_placeholder_slots("a" + 86 '_' + "b" + 87 '_') => {1}
//   find_filled_slots("xABAB", "AB")                    => {1, 3}
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vostc::relocate {

// The offset of every maximal run of exactly one slot's length of '_'.
std::vector<std::size_t> find_placeholder_slots(std::string_view bytes);

// The offset of every occurrence of `text`, leftmost first and never
// overlapping.
std::vector<std::size_t> find_filled_slots(std::string_view bytes,
                                           std::string_view text);

}  // namespace vostc::relocate
