/*
 * Finds where a launcher's slots sit in an executable's bytes: either as maximal runs of the
 * placeholder byte exactly one slot long, or as non-overlapping exact matches of a given text,
 * leftmost first.
 */
#include "relocate/slot_scan.h"

#include "manifest/slot_record.h"

namespace vostc::relocate {

std::vector<std::size_t> find_placeholder_slots(std::string_view bytes) {
  std::vector<std::size_t> slots;
  std::size_t at = bytes.find(kPlaceholderByte);
  while (at != std::string_view::npos) {
    // The run ends at the first other byte, or at the end of the bytes when nothing else follows.
    std::size_t end = bytes.find_first_not_of(kPlaceholderByte, at);
    if (end == std::string_view::npos) end = bytes.size();
    // A run of 172 bytes, two slots back to back, is skipped whole rather than split.
    if (end - at == kPlaceholderLength) slots.push_back(at);
    at = bytes.find(kPlaceholderByte, end);
  }
  return slots;
}

std::vector<std::size_t> find_filled_slots(std::string_view bytes,
                                           std::string_view text) {
  std::vector<std::size_t> slots;
  // An empty text would match at every offset, and a step of text.size() would never advance.
  if (text.empty()) return slots;
  for (std::size_t at = bytes.find(text); at != std::string_view::npos;
       at = bytes.find(text, at + text.size()))
    slots.push_back(at);
  return slots;
}

}  // namespace vostc::relocate
