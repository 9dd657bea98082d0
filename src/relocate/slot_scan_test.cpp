/*
 * Table-driven tests of both slot scanners: each case pairs bytes with the offsets expected, and a
 * trace names the case when a comparison fails.
 */
#include "relocate/slot_scan.h"

#include <gtest/gtest.h>

namespace vostc::relocate {
namespace {

using Offsets = std::vector<std::size_t>;

std::string run(std::size_t n) { return std::string(n, '_'); }

TEST(SlotScan, PlaceholderSlotsAreRunsOfExactlyTheSlotLength) {
  struct Case {
    std::string bytes;
    Offsets slots;
  } cases[] = {
      {"", {}},
      {run(86), {0}},
      {"a" + run(86) + "/i", {1}},
      {run(85) + "x" + run(87), {}},
      {run(172), {}},  // two slots never abut in a launcher
      {"x" + run(86) + std::string(1, '\0') + run(86) + ":" + run(86),
       {1, 88, 175}},
  };
  for (const Case& c : cases) {
    // The byte count tells the placeholder cases apart (0, 86, 89, 173, 172, 261) without printing
    // long runs of '_'.
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(find_placeholder_slots(c.bytes), c.slots);
  }
}

TEST(SlotScan, FilledSlotsAreExactMatchesLeftmostFirst) {
  struct Case {
    std::string bytes, text;
    Offsets slots;
  } cases[] = {
      {"xABAB", "AB", {1, 3}},
      {"AAAA", "AA", {0, 2}},  // never overlapping
      {"AAA", "AA", {0}},
      {"ABC", "", {}},
      {"ab", "abc", {}},
  };
  // "AAA" with "AA" gives only {0}: the search resumes at 2, where a single 'A' is left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes + " / " + c.text);
    EXPECT_EQ(find_filled_slots(c.bytes, c.text), c.slots);
  }
}

}  // namespace
}  // namespace vostc::relocate
