// Arrays and texts own their buffers: a moved-from one is empty, and a copy
// is made only on request and shares nothing with its source.
#include "base/array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "support/failure_catch.h"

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

// A length no object can have is memory the run cannot get, however full
// the text already is; it must not wrap into too little room and a copy
// past its end.
TEST(TextTest, AnImpossibleLengthIsOutOfMemory) {
  for (const char* start : {"", "abc"}) {
    SCOPED_TRACE(start);
    for (size_t length : {static_cast<size_t>(PTRDIFF_MAX), SIZE_MAX - 1, SIZE_MAX}) {
      SCOPED_TRACE(length);
      Text text(Bytes{start});
      try {
        text.append(Bytes("x", length));
        ADD_FAILURE() << "appended";
      } catch (const testing::CaughtFailure& caught) {
        EXPECT_EQ(caught.kind, FailureKind::Out_of_memory);
      }
      EXPECT_EQ(str(text.view()), start);
    }
  }
}

}  // namespace
}  // namespace vostc
