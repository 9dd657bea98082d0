/*
 * Checks find_slot_records against a table of byte strings: each case gives the number of
 * well-formed records expected and the slot count, which is reported only when exactly one record
 * is found, so two records give none.
 */
#include "manifest/slot_record.h"

#include <gtest/gtest.h>

namespace vostc {
namespace {

TEST(SlotRecord, FindsTheOneWellFormedRecord) {
  // kLeadIn is private to slot_record.cpp, so the test spells out the same text to build the
  // malformed tails after it.
  const std::string lead_in = "\nvostc relocation slots: ";
  struct Case {
    std::string bytes;
    std::size_t records;
    std::optional<std::size_t> slots;
  } cases[] = {
      {"abc" + slot_record(7) + std::string(1, '\0') + "def", 1, 7},
      {slot_record(9999), 1, 9999},
      {"no record here", 0, std::nullopt},
      // The lead-in alone, as a tool that searches for it holds it.
      {lead_in + std::string(1, '\0'), 0, std::nullopt},
      {lead_in + "7", 0, std::nullopt},
      {lead_in + "12345\n", 0, std::nullopt},
      {lead_in + "\n", 0, std::nullopt},
      {slot_record(7) + "x" + slot_record(5), 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    SlotRecordScan scan = find_slot_records(c.bytes);
    EXPECT_EQ(scan.records, c.records);
    EXPECT_EQ(scan.slots, c.slots);
  }
}

}  // namespace
}  // namespace vostc
