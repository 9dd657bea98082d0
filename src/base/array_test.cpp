// Arrays and texts own their buffers: a moved-from one is empty, and a copy
// is made only on request and shares nothing with its source.
#include "base/array.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace vostc {
namespace {

static_assert(!std::is_copy_constructible_v<Array<int>>);
static_assert(!std::is_copy_assignable_v<Array<int>>);
static_assert(!std::is_copy_constructible_v<Text>);
static_assert(std::is_move_constructible_v<Array<int>>);

TEST(ArrayTest, ACopySharesNothingWithItsSource) {
  Array<int> a;
  a.push_back(1);
  a.push_back(2);
  Array<int> b = a.copy();
  b.push_back(3);
  a.push_back(4);
  ASSERT_EQ(a.size(), 3u);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(a[2], 4);
  EXPECT_EQ(b[2], 3);
  b[0] = 9;
  EXPECT_EQ(a[0], 1);
}

TEST(ArrayTest, AMoveLeavesItsSourceEmpty) {
  Array<int> a;
  a.push_back(7);
  Array<int> b = moved(a);
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a.data(), nullptr);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0], 7);
  a.push_back(8);  // a moved-from array is usable again, on its own buffer
  EXPECT_EQ(b[0], 7);
  EXPECT_NE(a.data(), b.data());
}

}  // namespace
}  // namespace vostc
