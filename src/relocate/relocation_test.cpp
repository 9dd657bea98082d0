/*
 * Tests plan_relocation on fixture regions built from one four-operation manifest with four slots.
 * It covers relocating from a placeholder, a recorded store and a store written in place, the
 * no-change case, the capacity limit, and each refusal with its exact message and failed status.
 */
#include "relocate/relocation.h"

#include <gtest/gtest.h>

#include "relocate/region_fixture.h"
#include "toolkit/tool_error.h"

namespace vostc::relocate {

using namespace toolkit;
namespace {

using fixture::kPlaceholder;
using region::Op;

// 113 bytes, longer than the 86-byte placeholder, so slots grow and the text after them moves
// right; the spaces must pass untouched.
const std::string kLongStore =
    "/srv/install trees/" + std::string(80, 'x') + "/with spaces/3";

// A manifest with slots in several fields, one field with two, and fields
// with none, its slots holding `slot`.
std::vector<region::OwnedOperation> ops(std::string_view slot = kPlaceholder) {
  // Slots sit in the target, twice in the PATH template, nowhere in unset, and after "--root=" at
  // byte 7 of the add-flag argument.
  return {
      fixture::op(Op::Target, {"@STORE@/bin/prog"}, slot),
      fixture::op(Op::Prefix, {"PATH", ":", "@STORE@/a:@STORE@/b"}, slot),
      fixture::op(Op::Unset, {"TMP"}, slot),
      fixture::op(Op::AddFlag, {"--root=@STORE@"}, slot),
  };
}

// Regions are compared through their encoded bodies plus slot_length and capacity.
void expect_region(const region::Region& got, const region::Region& want) {
  EXPECT_EQ(region::encode_body(got), region::encode_body(want));
  EXPECT_EQ(got.slot_length, want.slot_length);
  EXPECT_EQ(got.capacity, want.capacity);
}

TEST(Relocation, WritesTheStoreExactlyIntoEverySlot) {
  // 70 + 8 + 8 = 86 bytes, the placeholder's length, with "/old/pkg" surrounded by '/' as another
  // installer would leave it.
  const std::string in_place =
      std::string(70, '/') + "/old/pkg" + std::string(8, '/');
  struct Case {
    const char* what;
    region::Region from;
    std::optional<std::string> old;
    std::string store, old_store;
  } cases[] = {
      {"placeholder to a short store", fixture::region_of(ops()), {},
       "/opt/pkg", ""},
      {"placeholder to a long store with spaces", fixture::region_of(ops()),
       {}, kLongStore, ""},
      {"recorded, again without --from",
       fixture::region_of(ops(kLongStore), kLongStore), {}, "/opt/pkg",
       kLongStore},
      {"recorded, --from naming it with a trailing slash",
       fixture::region_of(ops("/opt/pkg"), "/opt/pkg"), "/opt/pkg/",
       kLongStore, "/opt/pkg"},
      {"written in place, padded with '/'",
       fixture::region_of(ops(in_place)), "/old/pkg", "/new", "/old/pkg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RelocationPlan plan = plan_relocation(c.from, {c.store, c.old});
    expect_region(plan.region, fixture::region_of(ops(c.store), c.store));
    // The plan keeps the region's offset from the current region.
    EXPECT_EQ(plan.region.offset, c.from.offset);
    EXPECT_EQ(plan.old_store, c.old_store);
    EXPECT_TRUE(plan.changes);
    ASSERT_EQ(plan.slots.size(), 4u);
    EXPECT_EQ(plan.slots[0].where, "op 1 (target), path at byte 0");
    // The second PATH slot begins at slot_length + 3 of the current text (89 for the placeholder),
    // so places are given in the old region's offsets.
    EXPECT_EQ(plan.slots[2].where,
              "op 2 (prefix PATH), template at byte " +
                  std::to_string(c.from.slot_length + 3));
    EXPECT_EQ(plan.slots[3].where, "op 4 (add-flag), argument at byte 7");
    // old_text is cut from the current field at that same offset and slot length.
    EXPECT_EQ(plan.slots[2].old_text, c.from.ops[1].fields[2].text.substr(
                                          c.from.slot_length + 3,
                                          c.from.slot_length));
  }
}

TEST(Relocation, TheStoreItHoldsChangesNothing) {
  const region::Region at = fixture::region_of(ops("/opt/pkg"), "/opt/pkg");
  for (const std::optional<std::string>& from :
       {std::optional<std::string>(), std::optional<std::string>("/opt/pkg//")}) {
    RelocationPlan plan = plan_relocation(at, {"/opt/pkg", from});
    EXPECT_FALSE(plan.changes);
    expect_region(plan.region, at);
  }
}

TEST(Relocation, ANewStoreMayFillTheRegionButNoMore) {
  const std::string store = "/opt/pkg";
  const region::Region relocated = fixture::region_of(ops(store), store);
  // A capacity of exactly header plus the relocated body fits. Three bytes less is refused with a
  // shortfall of 3, computed before anything is built.
  const auto fits = static_cast<std::uint32_t>(
      region::kHeaderBytes + region::encode_body(relocated).size());
  EXPECT_NO_THROW(plan_relocation(fixture::region_of(ops(), "", fits), {store, {}}));
  try {
    plan_relocation(fixture::region_of(ops(), "", fits - 3), {store, {}});
    ADD_FAILURE() << "planned";
  } catch (const ToolError& e) {
    EXPECT_EQ(e.what(), "STORE is too long for this launcher: its manifest "
                        "would need 3 bytes more than its region of " +
                            std::to_string(fits - 3) + " bytes holds");
  }
}

TEST(Relocation, RefusesSlotsThatDoNotHoldWhatItIsTold) {
  // 78 + 8 = 86 bytes, as long as a placeholder slot.
  const std::string padded = std::string(78, '/') + "/old/pkg";
  std::vector<region::OwnedOperation> mixed = ops(padded);
  // Operation 2 keeps the placeholder while the rest are written in place, so its first slot, at
  // byte 0, is the one refused.
  mixed[1] = fixture::op(Op::Prefix, {"PATH", ":", "@STORE@/a:@STORE@/b"});
  std::vector<region::OwnedOperation> longer = ops(padded);
  // 74 + 12 = 86 bytes holding "/old/pkg/bin", more than OLD with only '/' around it.
  longer[3] = fixture::op(Op::AddFlag, {"--root=@STORE@"},
                          std::string(74, '/') + "/old/pkg/bin");
  region::Region stray = fixture::region_of(ops("/opt/pkg"), "/opt/pkg");
  // The second PATH slot starts at byte 11 (8 + 3) of "/opt/pkg/a:/opt/pkg/b". Replacing it with
  // "/opt/pk_" makes the slots disagree with the recorded store, which is reported as a damaged
  // region.
  stray.ops[1].fields[2].text.replace(11, 8, "/opt/pk_");
  struct Case {
    const char* what;
    region::Region from;
    std::optional<std::string> old;
    std::string message;
  } cases[] = {
      {"--from for the placeholder", fixture::region_of(ops()), "/old/pkg",
       "its slots still hold the placeholder (it was never relocated), so "
       "leave out --from"},
      {"--from naming another store",
       fixture::region_of(ops("/opt/pkg"), "/opt/pkg"), "/opt",
       "its slots hold the store \"/opt/pkg\", not \"/opt\" given with "
       "--from; relocating it again needs no --from"},
      {"written in place, no --from", fixture::region_of(ops(padded)), {},
       "its slots hold a store that another installer wrote in place (\"" +
           padded + "\"); name that store with --from OLD"},
      {"written in place, another store", fixture::region_of(ops(padded)),
       "/old", "op 1 (target), path at byte 0 holds \"" + padded +
                   "\", not \"/old\" with only '/' bytes around it"},
      {"written in place in part", fixture::region_of(mixed), "/old/pkg",
       "op 2 (prefix PATH), template at byte 0 holds \"" +
           std::string(kPlaceholder) +
           "\", not \"/old/pkg\" with only '/' bytes around it"},
      {"one slot holding more than the store", fixture::region_of(longer),
       "/old/pkg",
       "op 4 (add-flag), argument at byte 7 holds \"" +
           std::string(74, '/') + "/old/pkg/bin\", not \"/old/pkg\" with "
           "only '/' bytes around it"},
      {"a slot that is not the recorded store", stray, {},
       "damaged manifest region: a slot of operation 2 holds \"/opt/pk_\", "
       "not the store it records"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // Every case relocates to "/new" and must throw with the failed status.
      plan_relocation(c.from, {"/new", c.old});
      ADD_FAILURE() << "planned";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.status(), kFailed);
    }
  }
}

}  // namespace
}  // namespace vostc::relocate
