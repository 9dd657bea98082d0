#include "manifest/slot_record.h"

namespace vostc {

namespace {

// Newlines around the record make it stand out in `strings` output and keep
// it from running into the bytes stored beside it.
constexpr std::string_view kLeadIn = "\nvostc relocation slots: ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string slot_record(std::size_t slots) {
  return std::string(kLeadIn) + std::to_string(slots) + "\n";
}

SlotRecordScan find_slot_records(std::string_view bytes) {
  SlotRecordScan scan;
  std::size_t count = 0;
  for (std::size_t at = bytes.find(kLeadIn); at != std::string_view::npos;
       at = bytes.find(kLeadIn, at + 1)) {
    std::size_t pos = at + kLeadIn.size(), digits = 0, value = 0;
    while (pos + digits < bytes.size() && digits < 5 &&
           is_digit(bytes[pos + digits])) {
      value = value * 10 + static_cast<std::size_t>(bytes[pos + digits] - '0');
      ++digits;
    }
    if (digits == 0 || digits > 4 || pos + digits >= bytes.size() ||
        bytes[pos + digits] != '\n')
      continue;
    ++scan.records;
    count = value;
  }
  if (scan.records == 1) scan.slots = count;
  return scan;
}

}  // namespace vostc
