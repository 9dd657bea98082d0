#include "relocate/relocation.h"

#include <gtest/gtest.h>

#include "manifest/slot_record.h"
#include "relocate/store_path.h"
#include "relocate/tool_error.h"

namespace vostc::relocate {
namespace {

const std::string kSlot(86, '_');
const std::string kNul(1, '\0');

// A small stand-in for a launcher's file: stored strings with `slots` slot
// texts among other bytes, and a record that counts `recorded` slots.
std::string launcher_bytes(const std::string& slot, std::size_t recorded) {
  return "\177ELF" + kNul + slot + kNul + slot + "/bin/prog" + kNul +
         "PATH=" + kNul + slot + "/a:" + slot + "/b:$PATH" + kNul +
         slot_record(recorded) + kNul + "tail";
}

TEST(Relocation, RewritesEverySlotAndNothingElse) {
  const std::string bytes = launcher_bytes(kSlot, 4);
  RelocationPlan plan = plan_relocation(bytes, {"/opt/pkg", std::nullopt});
  const std::string store = padded_store("/opt/pkg");
  EXPECT_EQ(plan.offsets, (std::vector<std::size_t>{5, 92, 194, 283}));
  EXPECT_EQ(plan.current_text, kSlot);
  EXPECT_EQ(plan.new_text, store);
  EXPECT_TRUE(plan.changes());
  EXPECT_EQ(plan.bytes, launcher_bytes(store, 4));
}

TEST(Relocation, MovesARelocatedLauncherByItsOldStore) {
  const std::string bytes = launcher_bytes(padded_store("/old/store"), 4);
  RelocationPlan plan = plan_relocation(bytes, {"/new", "/old/store"});
  EXPECT_EQ(plan.offsets.size(), 4u);
  EXPECT_EQ(plan.bytes, launcher_bytes(padded_store("/new"), 4));

  RelocationPlan same = plan_relocation(bytes, {"/old/store", "/old/store"});
  EXPECT_FALSE(same.changes());
  EXPECT_EQ(same.bytes, bytes);
}

TEST(Relocation, RefusesAnythingButTheRecordedSlots) {
  const std::string fresh = launcher_bytes(kSlot, 4);
  const std::string moved = launcher_bytes(padded_store("/old"), 4);
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> from;
    std::string message;
  } cases[] = {
      {"no record", "plain" + kSlot, std::nullopt,
       "not a launcher: it holds no slot record"},
      {"two records", fresh + slot_record(4), std::nullopt,
       "not a single launcher: it holds 2 slot records"},
      {"a stray slot", fresh + kNul + kSlot, std::nullopt,
       "found 5 slots but the launcher's record says 4; refusing to rewrite "
       "part of them"},
      {"a slot short", launcher_bytes(kSlot, 5), std::nullopt,
       "found 4 slots but the launcher's record says 5; refusing to rewrite "
       "part of them"},
      {"relocated before", moved, std::nullopt,
       "no placeholder slots left (the launcher has 4); if it was relocated "
       "before, name that store with --from OLD"},
      {"never relocated", fresh, "/old",
       "no slot holds the store \"/old\" given with --from; it was never "
       "relocated, so leave out --from"},
      {"another store", moved, "/other", "no slot holds the store \"/other\" "
                                         "given with --from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      plan_relocation(c.bytes, {"/new", c.from});
      ADD_FAILURE() << "planned";
    } catch (const ToolError& e) {
      EXPECT_EQ(e.what(), c.message);
      EXPECT_EQ(e.status(), kFailed);
    }
  }
}

}  // namespace
}  // namespace vostc::relocate
