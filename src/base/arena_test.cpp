// A trim gives back the unused tail of the newest allocation only: the next
// allocation lands right after the kept bytes, and an allocation made in
// between keeps the trimmed one as it was.
#include "base/arena.h"

#include <gtest/gtest.h>

#include "base/array.h"
#include "support/bytes_print.h"

namespace vostc {
namespace {

TEST(ArenaTest, TrimGivesBackTheTailOfTheNewestAllocationOnly) {
  struct Case {
    const char* name;
    size_t size;         // the allocation to trim
    size_t between;      // bytes allocated after it before the trim; 0: none
    size_t keep;         // the size it is trimmed to
    bool trimmed;
  } cases[] = {
      {"a path buffer keeps its path and NUL", 4096, 0, 21, true},
      {"nothing kept", 4096, 0, 0, true},
      {"all kept", 64, 0, 64, true},
      {"a size past the allocation", 64, 0, 65, false},
      {"something allocated after it", 4096, 8, 21, false},
      {"one byte allocated after it", 100, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    alignas(16) static char block[16384];
    Arena arena(block, sizeof block);
    char* const p = static_cast<char*>(arena.allocate(c.size, 1));
    char* const later =
        c.between != 0 ? static_cast<char*>(arena.allocate(c.between, 1))
                       : nullptr;
    EXPECT_EQ(arena.trim(p, c.size, c.keep), c.trimmed);
    char* const next = static_cast<char*>(arena.allocate(1, 1));
    if (c.trimmed) {
      EXPECT_EQ(next, p + c.keep);
    } else if (later != nullptr) {
      EXPECT_EQ(later, p + c.size);
      EXPECT_EQ(next, later + c.between);
    } else {
      EXPECT_EQ(next, p + c.size);
    }
  }
}

TEST(ArenaTest, AFinishedTextKeepsOnlyItsBytesAndNul) {
  Text text(4000);
  text += "/opt/pkg/3";
  const Bytes done = text.finish();
  char* const next = static_cast<char*>(arena().allocate(1, 1));
  EXPECT_EQ(next, done.data() + done.size() + 1);
  EXPECT_EQ(done, "/opt/pkg/3");
  EXPECT_EQ(done.data()[done.size()], '\0');
}

}  // namespace
}  // namespace vostc
