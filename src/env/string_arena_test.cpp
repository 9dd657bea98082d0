// Views handed out by the arena must stay put while later strings, small
// and larger than a block, are added.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "env/string_arena.h"

namespace vostc {
namespace {

TEST(StringArena, CopiesStayWhereTheyAreAndEndInNul) {
  StringArena arena;
  std::vector<std::string> originals;
  std::vector<std::string_view> kept;
  for (std::size_t size : {0, 1, 100, 4000, 4095, 4096, 10000, 3, 70000, 5}) {
    originals.push_back(std::string(size, static_cast<char>('a' + size % 26)));
    kept.push_back(arena.copy(originals.back()));
  }
  kept.push_back(arena.keep(std::string("x\0y", 3)));
  originals.push_back(std::string("x\0y", 3));
  StringArena moved = std::move(arena);
  kept.push_back(moved.copy("after the move"));
  originals.push_back("after the move");
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kept[i], originals[i]);
    EXPECT_EQ(kept[i].data()[kept[i].size()], '\0');
    EXPECT_NE(kept[i].data(), originals[i].data());
  }
}

}  // namespace
}  // namespace vostc
